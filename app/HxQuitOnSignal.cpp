#include "app/HxQuitOnSignal.h"

#include "app/MdiMainWindow.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the notifier reads it on
// the GUI thread.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

const int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

HxQuitOnSignal::HxQuitOnSignal(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HxQuitOnSignal::closeAllWindows);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handledSignals) {
        sigaction(signal, &action, nullptr);
    }
}

HxQuitOnSignal::~HxQuitOnSignal()
{
    for (const int signal : handledSignals) {
        std::signal(signal, SIG_DFL);
    }
    delete m_notifier;
    for (int& fd : signalPipe) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void HxQuitOnSignal::closeAllWindows()
{
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
    // The main window saves as it does for File > Exit, but asks nothing: no
    // one may be there to answer. A window still open afterwards (a modal box)
    // ends with it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A window not shown yet may still be under construction (its
        // start-up box waiting): closing all windows ends that box.
        auto* window = qobject_cast<MdiMainWindow*>(widget);
        if (window && window->isVisible()) {
            window->closeOnSignal();
        }
    }
    QApplication::closeAllWindows();
}
