#include "SkinData.h"

#include <cstdint>
#include <optional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "FileBytes.h"
#include "SkinSheet.h"
#include "Utf8.h"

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

// Qt reads a sheet that starts so as the name of another file; a skin is the sheet itself.
bool NamesAnotherFile(const QString& styleSheet) {
    return styleSheet.startsWith(QLatin1String("file:///"));
}

// Makes `styleSheet` the application's sheet and tells whether Qt parsed it; the sheet stays
// only when it parsed and `keep` is set.
bool TryStyleSheet(const QString& styleSheet, bool keep) {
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
    const bool parsed = !ParseFailed;
    if (!parsed || !keep) qApp->setStyleSheet(previous);
    return parsed;
}

bool IsSafeStyleSheet(const QString& styleSheet) {
    return !NamesAnotherFile(styleSheet) && CheckSheetFiles(styleSheet.toUtf8().toStdString()).Ok();
}

}  // namespace

bool ApplyStyleSheet(const QString& styleSheet) {
    return IsSafeStyleSheet(styleSheet) && TryStyleSheet(styleSheet, true);
}

bool IsAcceptableSkin(const QByteArray& bytes) {
    if (bytes.isEmpty() || static_cast<std::uint64_t>(bytes.size()) > SkinFileMaxBytes) {
        return false;
    }
    const QString sheet = QString::fromUtf8(bytes);
    return IsSafeStyleSheet(sheet) && TryStyleSheet(sheet, false);
}

std::filesystem::path PathFromQString(const QString& path) {
    return PathFromUtf8(path.toUtf8().toStdString());
}

QString QStringFromPath(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QString::fromStdString(Utf8FromPath(path)));
}

TSkinData::TSkinData() { InitMarks(); }

bool TSkinData::SetSkinFile(const QString& path) {
    if (!SetSkinFile(PathFromQString(path))) return false;
    FSkinFile = path;
    return true;
}

bool TSkinData::SetSkinFile(const std::filesystem::path& path) {
    const Expected<std::string> bytes = ReadBoundedFile(path, SkinFileMaxBytes);
    if (!bytes) return false;
    const QString sheet = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
    if (!ApplyStyleSheet(sheet)) return false;
    FSkinFile = QStringFromPath(path);
    return true;
}

}  // namespace quillmere
