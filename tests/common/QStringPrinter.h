#pragma once

#include <ostream>

#include <QString>

// Texts in GoogleTest's failure messages as text, not as the code units of a container. The
// printer lies in QString's own namespace, the global one, where GoogleTest looks for it.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
