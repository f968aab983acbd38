#pragma once

#include <QtGlobal>

/// Tells which segment checksum request a reply answers. The replies carry no
/// range, and a request sent again (after a stray message or a time-out) may
/// be answered twice; the second answer would then pass for the next
/// segment's. The pedal answers in the order it is asked, so the repeat, when
/// it comes, comes before the next request's answer, and it carries the
/// checksum of the first answer: a reply with another checksum is the next
/// request's own. A reply with the same checksum is held as the repeat; the
/// next reply is then the request's own answer, and when none comes the held
/// one may have been it, so that segment cannot be trusted.
class HxSegmentReplyTracker
{
public:
    enum Reply
    {
        AnswersCurrent,
        MayBeRepeat,
    };

    void reset();
    /// A new request went out: the checksum phase starts or moves on.
    void requestSent();
    /// The request in flight went out once more.
    void requestResent() { ++m_sends; }
    Reply takeReply(quint32 checksum);
    /// A reply was held as a repeat while the request in flight still waits:
    /// when its time runs out, the held reply may have been its answer.
    bool isHoldingRepeat() const { return m_holding; }

private:
    int m_sends = 0;
    int m_repeats = 0;
    quint32 m_repeatedChecksum = 0;
    bool m_holding = false;
};
