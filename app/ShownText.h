#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <QString>
#include <QTextDocument>

#include "PictureText.h"

namespace quillmere {

// What the editor shows of a picture is its picture text with every line followed by a line
// break, the last included, so that a copy pastes whole lines.

// The estimate of a picture's shown text in bytes, which bounds its length in UTF-16 units too.
// A picture over `maxBytes` is refused before anything is drawn: std::runtime_error with the
// message to show.
uint64_t ShownBytes(PictureTextEngine& engine, bool horizontal, std::string_view text,
                    const FontSpec& font, const FillTexts& fill, uint64_t maxBytes);

// The shown text of a picture whose estimate is `bytes`; none when `stop` was set on the way.
// A picture larger than its estimate throws std::runtime_error with the message to show.
std::optional<QString> WriteShownText(PictureTextEngine& engine, bool horizontal,
                                      std::string_view text, const FontSpec& font,
                                      const FillTexts& fill, uint64_t bytes,
                                      const std::atomic<bool>& stop);

// The shown text of the picture of the first characters of `text`: as few as make `enough`
// true of it, or as make it `maxBytes` long, at most all of them. Without trimming, the lines
// of a picture of the first characters start the lines of the whole picture side by side, and
// are its first lines stacked; so this is what a view at the picture's top left shows of the
// whole.
struct ShownStart {
    QString Text;
    bool Whole = false;  // drawn from all the characters: the whole picture
};
ShownStart DrawShownStart(PictureTextEngine& engine, bool horizontal, std::string_view text,
                          const FontSpec& font, const FillTexts& fill, uint64_t maxBytes,
                          const std::function<bool(const QString&)>& enough);

// A shown text with the document that holds it, ready for the editor.
struct ShownDocument {
    std::unique_ptr<QTextDocument> Document;
    QString Text;
};

// Makes the shown text of a large picture, and a document holding it, on a thread of its own,
// so that the window goes on meanwhile. The engine it is given is the build's alone until Take
// or Stop returns.
class ShownTextBuild final {
public:
    ShownTextBuild() = default;
    ~ShownTextBuild();
    ShownTextBuild(const ShownTextBuild&) = delete;
    ShownTextBuild& operator=(const ShownTextBuild&) = delete;

    // Starts making the shown text of a picture whose estimate is `bytes`, stopping a build
    // still running first. `ended` is called on the build's thread once the build ends, however
    // it ends; the document goes to the thread that called Start.
    void Start(PictureTextEngine& engine, bool horizontal, std::string text, FontSpec font,
               FillTexts fill, uint64_t bytes, std::function<void()> ended);

    // Started, and neither taken nor stopped yet.
    bool Running() const { return FThread.joinable(); }

    // Running and ended: Take will not wait.
    bool Ended() const { return FEnded.load(); }

    // Waits for the build to end and hands over what it made; its failure is thrown here.
    ShownDocument Take();

    // Asks the build to stop, waits for it, and drops what it made.
    void Stop();

private:
    std::thread FThread;
    std::atomic<bool> FStop = false;
    std::atomic<bool> FEnded = false;
    ShownDocument FMade;          // written by the build's thread, read after joining it
    std::exception_ptr FFailure;  // likewise
};

}  // namespace quillmere
