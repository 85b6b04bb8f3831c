#include "QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace quillmere {
namespace {

constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the signal handlers to the event loop; both ends never block.
int SignalPipe[2] = {-1, -1};
struct sigaction PreviousActions[std::size(Signals)];

void OnQuitSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to quit: losing this one changes nothing.
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        SignalPipe[0] = SignalPipe[1] = -1;
        return;  // the program still ends by its window, only not by these signals
    }
    FNotifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &QuitSignals::ReadPipe);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i) {
        sigaction(Signals[i], &action, &PreviousActions[i]);
    }
}

QuitSignals::~QuitSignals() {
    if (SignalPipe[0] < 0) return;
    for (size_t i = 0; i < std::size(Signals); ++i) {
        sigaction(Signals[i], &PreviousActions[i], nullptr);
    }
    delete FNotifier;
    close(SignalPipe[0]);
    close(SignalPipe[1]);
    SignalPipe[0] = SignalPipe[1] = -1;
}

void QuitSignals::ReadPipe() {
    unsigned char bytes[16];
    ssize_t got = 0;
    int last = 0;
    while ((got = read(SignalPipe[0], bytes, sizeof bytes)) > 0) last = bytes[got - 1];
    if (last != 0) emit Received(last);
}

}  // namespace quillmere
