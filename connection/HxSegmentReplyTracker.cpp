#include "connection/HxSegmentReplyTracker.h"

void HxSegmentReplyTracker::reset()
{
    m_sends = 0;
    m_repeats = 0;
    m_holding = false;
}

void HxSegmentReplyTracker::requestSent()
{
    m_sends = 1;
    m_holding = false;
}

HxSegmentReplyTracker::Reply HxSegmentReplyTracker::takeReply(quint32 checksum)
{
    if (m_repeats > 0) {
        if (checksum == m_repeatedChecksum) {
            --m_repeats;
            m_holding = true;
            return MayBeRepeat;
        }
        // Not the repeat; and since repeats come first, none is coming.
        m_repeats = 0;
    }
    // Every send beyond the one answered may still bring an answer of its own.
    if (m_sends > 1) {
        m_repeats = m_sends - 1;
        m_repeatedChecksum = checksum;
    }
    m_sends = 0;
    m_holding = false;
    return AnswersCurrent;
}
