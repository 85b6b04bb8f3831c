#pragma once

#include <QStringList>
#include <QUrl>

class QWidget;

namespace quillmere {

// Hands `url` to the desktop to open: a local file with the program for its type, a web address
// in the web browser. When nothing can open it, a message box over `owner` says so and names it:
// a local file that is not there, a desktop with no application for any of `types` (the MIME
// types of the document; none given, none asked for), or a desktop that refuses it. Returns
// whether it was handed to the desktop. On Linux the desktop's opener (xdg-open) runs on while the
// window goes on, and its failure shows in the same message box when it ends.
bool OpenWithDesktop(QWidget* owner, const QUrl& url, const QStringList& types = {});

// The help as the desktop opens it: the compiled help file on Windows, which opens it itself;
// elsewhere the same pages as HTML in the web browser, since CHM readers there lay Chinese text
// out badly or not at all.
QString HelpToOpen(const QString& helpFile, const QString& helpPages);

// The MIME types of the help as HelpToOpen gives it, for OpenWithDesktop; none on Windows.
QStringList HelpTypes();

}  // namespace quillmere
