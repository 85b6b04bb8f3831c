#include "SkinData.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

// The marks live in this library; a static library must register its resources itself.
static void InitMarks() { Q_INIT_RESOURCE(marks); }

namespace quillmere {
namespace {

// Qt parses a style sheet without reporting the outcome to the caller; a sheet it cannot parse
// only shows as a warning. While a sheet is tried, this handler catches that warning and passes
// every other message on.
QtMessageHandler PreviousHandler = nullptr;
bool ParseFailed = false;

void CatchParseFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Could not parse")) &&
        message.contains(QLatin1String("stylesheet"))) {
        ParseFailed = true;
        return;
    }
    PreviousHandler(type, context, message);
}

}  // namespace

bool ApplyStyleSheet(const QString& styleSheet) {
    // Qt reads a sheet that starts so as the name of another file; a skin is the sheet itself.
    if (styleSheet.startsWith(QLatin1String("file:///"))) return false;
    const QString previous = qApp->styleSheet();
    ParseFailed = false;
    PreviousHandler = qInstallMessageHandler(CatchParseFailure);
    qApp->setStyleSheet(styleSheet);
    {
        // Qt parses the application's sheet when it first styles a widget after the change; a
        // fresh widget makes sure that happens now, even with no window open.
        QWidget probe;
        probe.ensurePolished();
    }
    qInstallMessageHandler(PreviousHandler);
    if (!ParseFailed) return true;
    qApp->setStyleSheet(previous);
    return false;
}

SkinData::SkinData() { InitMarks(); }

bool SkinData::SetSkinFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (!ApplyStyleSheet(QString::fromUtf8(bytes))) return false;
    FSkinFile = path;
    return true;
}

}  // namespace quillmere
