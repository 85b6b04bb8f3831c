#include "Shutdown.h"

#include <cstdio>
#include <exception>

#include <QApplication>
#include <QSessionManager>

#include "Main.h"
#include "QuillmereApplication.h"
#include "QuitSignals.h"
#include "Version.h"

namespace quillmere {

namespace {

// One line on standard error, "Quillmere: <message>"; a line break in the message (a path may
// hold one) would start a line that seems to stand on its own, so control characters show as "?".
void ReportOnStandardError(const QString& message) {
    QString line = message;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    }
    std::fprintf(stderr, "%s: %s\n", ProgramName, line.toLocal8Bit().constData());
}

}  // namespace

int RunMainForm(TMainForm& form) {
    QuitSignals quitSignals;
    bool quitBySignal = false;
    QObject::connect(&quitSignals, &QuitSignals::Received, &form, [&form, &quitBySignal] {
        quitBySignal = true;
        form.close();
        QCoreApplication::exit(0);
    });
    // The session may end without another word once this returns: the settings go now.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager& manager) {
                         try {
                             form.SaveSettings();
                         } catch (const std::exception& error) {
                             if (manager.allowsErrorInteraction()) {
                                 ReportError(QString::fromUtf8(error.what()));
                                 manager.release();
                             }
                         }
                     });
    const int status = QApplication::exec();
    if (!quitBySignal) {
        RunGuarded([&form] { form.FormDestroy(); });
        return status;
    }
    // Whoever sent the signal waits for the program to end, and nobody may be there to answer a
    // message box: a failure goes to standard error and the exit status instead.
    const bool saved = RunGuarded([&form] { form.FormDestroy(); }, ReportOnStandardError);
    return saved ? status : 1;
}

}  // namespace quillmere
