#include "PictureOutput.h"

#include <atomic>
#include <utility>

#include "BackgroundJob.h"
#include "PictureLines.h"
#include "PictureMemo.h"
#include "ShownText.h"

namespace quillmere {

// What one run of the job makes; the run owns it, and the window reads it once the run ended.
struct PictureOutput::Made {
    std::unique_ptr<PictureLines> Lines;
};

// An engine that serves one thread at a time: the window's, or one whole's while Busy.
struct PictureOutput::SharedEngine {
    PictureTextEngine Engine;
    std::atomic<bool> Busy = false;
};

PictureOutput::PictureOutput(PictureMemo* memo, QObject* parent)
    : QObject(parent),
      FMemo(memo),
      FEngine(std::make_shared<SharedEngine>()),
      FJob(std::make_unique<BackgroundJob>()) {
    connect(FJob.get(), &BackgroundJob::Finished, this, &PictureOutput::WholeMade);
    connect(FJob.get(), &BackgroundJob::Failed, this, &PictureOutput::WholeFailed);
    connect(FMemo, &PictureMemo::WholeWanted, this, [this] {
        if (Making()) emit Waiting();
    });
}

PictureOutput::~PictureOutput() = default;

bool PictureOutput::Making() const { return FJob->Running(); }

void PictureOutput::Show(bool horizontal, const std::string& text, const FontSpec& font,
                         const FillTexts& fill) {
    // A picture still being made gives way to this one.
    if (Making()) {
        FJob->Stop();
        FMade = nullptr;
        FMemo->KeepFormer();
        Finish(false);
    }
    if (FEngine->Busy.load(std::memory_order_acquire)) FEngine = std::make_shared<SharedEngine>();
    PictureTextEngine& engine = FEngine->Engine;
    // The editor's text is valid UTF-8: so are the fill texts it is made of.
    const FillTexts valid{QString::fromStdString(fill.SolidText).toStdString(),
                          QString::fromStdString(fill.BlankText).toStdString()};
    const uint64_t bytes = ShownBytes(engine, horizontal, text, font, valid, MaxShownBytes);
    if (bytes <= MaxBytesMadeAtOnce) {
        std::unique_ptr<PictureLines> lines =
            MakePictureLines(engine, horizontal, text, font, valid, bytes,
                             FMemo->FrozenMeasure(FillCharacters(valid)), {});
        FMemo->ShowLines(std::move(lines));
        return;
    }
    // The view shows the picture's top left at once: side by side that is the start of every
    // line, stacked the first lines. Where no start of a size made at once fills the view, the
    // rest of it waits for the whole.
    PictureMemo* memo = FMemo;
    ShownStart start =
        DrawShownStart(engine, horizontal, text, font, valid, MaxBytesMadeAtOnce,
                       [memo, horizontal](const QString& part) {
                           return horizontal ? memo->ReachesRight(part) : memo->ReachesBottom(part);
                       });
    // An estimate counts every pixel as the longer fill text: the picture may be smaller.
    if (start.Whole) {
        FMemo->ShowText(start.Text);
        return;
    }
    auto made = std::make_shared<Made>();
    FEngine->Busy.store(true, std::memory_order_relaxed);
    // Started first: a thread that cannot be had leaves the editor as it was.
    try {
        FJob->Start([made, shared = FEngine, horizontal, text, font, valid, bytes,
                     measure = FMemo->FrozenMeasure(FillCharacters(valid))](
                        const BackgroundJob::Link& link) {
            // The engine goes back to the window once the whole is made, or given up.
            struct Release {
                SharedEngine& Shared;
                ~Release() { Shared.Busy.store(false, std::memory_order_release); }
            } release{*shared};
            made->Lines = MakePictureLines(shared->Engine, horizontal, text, font, valid, bytes,
                                           measure, link.Stop());
        });
    } catch (...) {
        FEngine->Busy.store(false, std::memory_order_relaxed);
        throw;
    }
    FMade = std::move(made);
    FMemo->ShowPart(start.Text);
}

void PictureOutput::WholeMade() {
    const std::shared_ptr<Made> made = std::exchange(FMade, nullptr);
    if (made->Lines) {
        FMemo->ShowWhole(std::move(made->Lines));
    } else {
        FMemo->KeepFormer();
    }
    if (std::exchange(FCopyWhenMade, false)) {
        FMemo->SelectAll();
        FMemo->Copy();
    }
    Finish(false);
}

void PictureOutput::WholeFailed(std::exception_ptr failure) {
    FMade = nullptr;
    FMemo->KeepFormer();
    Finish(false);
    emit Failed(failure);
}

void PictureOutput::Stop() {
    if (!Making()) return;
    FJob->Stop();
    FMade = nullptr;
    FMemo->KeepFormer();
    Finish(true);
}

void PictureOutput::Finish(bool stopped) {
    FCopyWhenMade = false;
    emit Ended(stopped);
}

void PictureOutput::CopyWhole() {
    if (Making()) {
        FCopyWhenMade = true;
        emit Waiting();
        return;
    }
    FMemo->SelectAll();
    FMemo->Copy();
}

}  // namespace quillmere
