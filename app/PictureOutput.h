#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <QObject>

#include "PictureText.h"

namespace quillmere {

class BackgroundJob;
class PictureMemo;
class PictureLines;

// The output command's picture in the editor. A picture of a size that is made in a few
// milliseconds is shown at once; a larger one shows its top left at once while the whole is made
// on a thread of its own, which the editor takes when it comes. The window never waits for it:
// a new picture, Esc or closing abandon the one being made.
class PictureOutput final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureOutput)

public:
    // The most picture text the editor is given, in bytes of UTF-8: a larger picture is refused
    // before it is drawn.
    static constexpr uint64_t MaxShownBytes = uint64_t{256} << 20;
    // A picture up to this estimate is made while the window waits, in a few milliseconds.
    static constexpr uint64_t MaxBytesMadeAtOnce = uint64_t{4} << 20;

    explicit PictureOutput(PictureMemo* memo, QObject* parent = nullptr);
    ~PictureOutput() override;

    // Shows the picture of `text`, in place of the one being made, if any. A picture over the
    // bound, or one that cannot be drawn, throws with the message to show, and the editor keeps
    // what it shows.
    void Show(bool horizontal, const std::string& text, const FontSpec& font,
              const FillTexts& fill);

    // Abandons the whole being made; the editor goes back to what it showed before.
    void Stop();

    // Selects the whole picture and copies it, now or once the whole is there.
    void CopyWhole();

    // A whole is being made.
    bool Making() const;

signals:
    // Someone acts on the picture before its whole is there, and waits.
    void Waiting();
    // The whole came and is shown, or was abandoned by Stop (`stopped`), or failed.
    void Ended(bool stopped);
    // The whole could not be made: what went wrong, to show.
    void Failed(std::exception_ptr failure);

private:
    struct Made;
    struct SharedEngine;

    void WholeMade();
    void WholeFailed(std::exception_ptr failure);
    void Finish(bool stopped);

    PictureMemo* FMemo;
    // Estimates, pictures made at once and starts are drawn with this engine, and the whole of
    // a large picture too, on its own thread, with the cells drawn for its estimate. While a
    // whole that was abandoned still uses it, the window draws with a new one.
    std::shared_ptr<SharedEngine> FEngine;
    std::shared_ptr<Made> FMade;  // what the current whole's work makes
    bool FCopyWhenMade = false;
    std::unique_ptr<BackgroundJob> FJob;
};

}  // namespace quillmere
