#pragma once

#include <gtest/gtest.h>

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringList>
#include <QTextLayout>

namespace quillmere::test {

// The faces that draw `text` in `font`, one per run of glyphs, each once, in order; every glyph
// must be there (none the face's missing-glyph box).
inline QStringList FacesDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QString face = run.rawFont().familyName();
        for (const quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << face.toStdString();
        if (!faces.contains(face)) faces << face;
    }
    return faces;
}

}  // namespace quillmere::test
