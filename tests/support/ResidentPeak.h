#pragma once

#include <QFile>
#include <QObject>
#include <QTimer>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KAVRI_RESIDENT_PEAK_RELIABLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVRI_RESIDENT_PEAK_RELIABLE 0
#endif
#endif
#ifndef KAVRI_RESIDENT_PEAK_RELIABLE
#define KAVRI_RESIDENT_PEAK_RELIABLE 1
#endif

/// Samples the process's resident memory every few milliseconds while the
/// event loop runs (a blocking download runs one), keeping the highest
/// figure above the one at construction.
class ResidentPeak
{
public:
    /// False under AddressSanitizer, whose quarantine keeps freed memory
    /// resident: the figures then follow the allocations, not what is held.
    static constexpr bool reliable = KAVRI_RESIDENT_PEAK_RELIABLE;

    ResidentPeak() : m_base(resident())
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { sample(); });
        m_timer.start();
    }

    /// The largest growth seen so far, in bytes.
    qint64 growth()
    {
        sample();
        return m_peak - m_base;
    }

    static qint64 resident()
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
    }

private:
    void sample() { m_peak = qMax(m_peak, resident()); }

    QTimer m_timer;
    qint64 m_base;
    qint64 m_peak = m_base;
};
