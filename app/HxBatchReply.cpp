/*
 * Decodes a batch reply in the constructor, so the accessors read stored results; an empty list
 * leaves the defaults, which mark it as not well formed.
 */
#include "app/HxBatchReply.h"

#include "connection/HxBatch.h"

HxBatchReply::HxBatchReply(const HxMidiDataList_t& list)
{
    if (list.isEmpty()) {
        return;
    }
    m_first = list.first();
    m_rest = list.mid(1);
    m_wellFormed = m_first.size() > 7;
    m_op = batchOp(m_first);
    const bool batch = isBatchMessage(m_first);
    if (batch && m_first.size() > 8) {
        m_status = m_first.at(7);
    }
    if (batch && m_first.size() > 13) {
        m_value = m_first.get35(8, -1);
    }
    m_restValues.reserve(m_rest.size());
    m_restHasValue.reserve(m_rest.size());
    for (const HxMidiData& md : qAsConst(m_rest)) {
        // Both lists stay in step with m_rest. The flag is needed because a message without a
        // value is stored with the fallback 0, which could also be a real value.
        m_restHasValue.append(hasBatchArgValue(md));
        m_restValues.append(batchArgValue(md, 0));
    }
}

int HxBatchReply::restValue(int i, int def) const
{
    return i >= 0 && i < m_rest.size() && m_restHasValue.at(i) ? m_restValues.at(i) : def;
}

QString HxBatchReply::restText(int i, const QString& def) const
{
    return i >= 0 && i < m_rest.size() ? text(m_rest.at(i), def) : def;
}

QString HxBatchReply::text(const HxMidiData& md, const QString& def)
{
    if (!isBatchMessage(md)) {
        return def;
    }
    if (md.size() <= 8) {
        return QString();
    }
    // A 12 byte message yields bytes 7 to 10, 4 characters.
    return QString::fromLatin1(md.mid(7, md.size() - 8));
}
