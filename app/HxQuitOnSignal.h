#pragma once

#include <QObject>

class QSocketNotifier;

/// Turns SIGTERM, SIGINT and SIGHUP into an ordinary close of every window
/// (as File > Exit does, but without asking anything), so a session logout or
/// a terminal's Ctrl+C ends Kavri with its settings and collections written.
/// One instance, for the life of the event loop.
class HxQuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit HxQuitOnSignal(QObject* parent = nullptr);
    ~HxQuitOnSignal() override;

private:
    void closeAllWindows();

    QSocketNotifier* m_notifier = nullptr;
};
