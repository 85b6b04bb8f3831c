// How long the main window is busy with a large output: 2,000 characters at 72 points side by
// side, from the output command until the editor area has been laid out and painted.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "FontConfig.h"
#include "Main.h"
#include "QuillmereApplication.h"

namespace {

QString LargeInput() {
    const QString source = QStringLiteral(
        "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过");
    QString text;
    while (text.size() < 2000) text += source;
    return text.left(2000);
}

void BM_WindowLargeOutput(benchmark::State& state) {
    QTemporaryDir dir;
    InitAppInfo(dir.path());
    TMainForm form;
    form.FOptions.FontHeight = 72;
    form.show();
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("Edit"));
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo"));
    edit->setText(LargeInput());
    for (auto _ : state) {
        memo->clear();
        QApplication::processEvents();
        form.ToolsMenuTxtOutClick();
        memo->repaint();
        QApplication::processEvents();
    }
    state.counters["characters"] = static_cast<double>(memo->toPlainText().size());
}
BENCHMARK(BM_WindowLargeOutput)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    quillmere::EnsureFontConfig();
    quillmere::QuillmereApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
