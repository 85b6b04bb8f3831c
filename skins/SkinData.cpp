#include "SkinData.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace quillmere {

bool SkinData::SetSkinFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    qApp->setStyleSheet(QString::fromUtf8(bytes));
    FSkinFile = path;
    return true;
}

}  // namespace quillmere
