#pragma once

#include <filesystem>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "ScopedEnvironment.h"
#include "TempFolder.h"

namespace quillmere::test {

// The desktop's opener of a test's own: an xdg-open alone on PATH that notes every address it is
// given, one a line, and exits with the status the test chose. (Linux: Windows hands addresses to
// the shell.)
class FakeOpener final {
public:
    explicit FakeOpener(int exitStatus = 0) {
        const std::filesystem::path script = FFolder.Path() / "xdg-open";
        WriteAll(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + LogPath().string() + "'\nexit " +
                             std::to_string(exitStatus) + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        FEnvironment.Set("PATH", FFolder.Path().string());
    }
    // Whatever the test left running ends first, so that nothing of it reaches the next test.
    ~FakeOpener() { static_cast<void>(WaitForOpenersToEnd()); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The addresses given so far, once there are at least `expected` of them (or after five
    // seconds): a local file as a file address.
    QList<QUrl> Opened(qsizetype expected = 0) const {
        QList<QUrl> opened;
        // Fewer than expected is the test's to judge.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                opened = Read();
                return opened.size() >= expected;
            },
            5000));
        return opened;
    }

    // Waits until no opener the program started runs any more.
    static bool WaitForOpenersToEnd() {
        return QTest::qWaitFor([] {
            return QCoreApplication::instance()
                ->findChildren<QProcess*>(QStringLiteral("DesktopOpener"))
                .isEmpty();
        });
    }

private:
    std::filesystem::path LogPath() const { return FFolder.Path() / "opened.txt"; }

    QList<QUrl> Read() const {
        QFile log(QString::fromStdString(LogPath().string()));
        QList<QUrl> opened;
        if (!log.open(QIODevice::ReadOnly)) return opened;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.isEmpty()) continue;
            const QString address = QString::fromUtf8(line);
            opened << (address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address)
                                                            : QUrl(address));
        }
        return opened;
    }

    TempFolder FFolder;
    ScopedEnvironment FEnvironment;
};

}  // namespace quillmere::test
