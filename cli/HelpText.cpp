// quillmere-cli --help.

#include "HelpText.h"

#include <string>
#include <string_view>
#include <utility>

#include "AppOptions.h"
#include "PictureText.h"

namespace quillmere {

namespace {

// The help; each {name} stands for a default that HelpText fills in.
constexpr std::string_view HelpTemplate =
    "Usage: quillmere-cli [OPTION]... [TEXT]\n"
    "Draws TEXT in large letters made of text: every pixel of every character, drawn with a\n"
    "system font, becomes one fill text. Without TEXT, each line of standard input is drawn\n"
    "as its own block of lines.\n"
    "\n"
    "  -f, --font NAME     font face (default {font}; an empty name means the default face)\n"
    "  -s, --size POINTS   font size in points (default {size})\n"
    "      --solid TEXT    fill text for inked pixels (default {solid})\n"
    "      --blank TEXT    fill text for blank pixels (default {blank})\n"
    "  -v, --vertical      stack the characters one below the other (default {arrangement})\n"
    "  -w, --width COLUMNS wrap the characters side by side into rows of as many whole blocks\n"
    "                      as fit in COLUMNS terminal columns (a wide character counts two),\n"
    "                      one blank line between rows; stacked output is not wrapped\n"
    "  -t, --terminal      wrap within the terminal's width (where there is no terminal, the\n"
    "                      COLUMNS variable's, else 80)\n"
    "      --align WHERE   left (default), center or right: where each row of blocks stands\n"
    "                      within the width (needs -w or -t)\n"
    "      --dpi N         screen resolution that turns points into pixels (default {dpi})\n"
    "      --settings FILE take font, size, arrangement and fill texts from a Quillmere.ini;\n"
    "                      options given on the command line override it\n"
    "      --trim          drop the rows and columns without ink at the outer edges (with a\n"
    "                      width, of each row of blocks)\n"
    "      --max-output BYTES  refuse to draw more than BYTES bytes of picture text\n"
    "                      (default {max-output}, one gibibyte)\n"
    "      --font-file PATH\n"
    "                      draw with this font file as it is, in place of the face -f names\n"
    "      --format FORMAT text (default), html (a whole HTML5 page that shows the picture in\n"
    "                      a browser) or ansi (text with terminal colours)\n"
    "      --fragment      with --format html, write only the <pre> element\n"
    "      --color COLOR   colour the ink: a CSS colour name such as red, or #rrggbb; on a\n"
    "                      terminal the format is then ansi unless --format says otherwise\n"
    "      --gradient COLOR,COLOR[,...]\n"
    "                      colour the ink with these colours blending from the picture's first\n"
    "                      column to its last\n"
    "      --list-fonts    list the font families, one a line, and exit\n"
    "  -o FILE             write to FILE instead of standard output\n"
    "      --verbose       tell on standard error which font file the face resolved to\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n"
    "\n"
    "Examples:\n"
    "  quillmere-cli -s 10 -w 60 \"Hello, world\"\n"
    "                      rows of whole letters, each at most 60 columns wide\n"
    "  quillmere-cli -s 10 -t --align center 你好\n"
    "                      centred in the terminal\n"
    "  quillmere-cli -s 10 --format html 你好 > banner.html\n"
    "                      a web page that shows the picture\n"
    "  quillmere-cli -s 10 --format html --fragment --color teal 你好\n"
    "                      only the <pre> element, for a page of one's own, in teal\n"
    "  quillmere-cli -s 10 --format ansi --color crimson 你好\n"
    "                      crimson letters in the terminal\n"
    "  quillmere-cli -s 10 --gradient red,gold,#1e90ff Quillmere\n"
    "                      letters blending from red through gold to blue\n"
    "  quillmere-cli --font-file ./MyFont.ttf Hello\n"
    "                      drawn with a font file that is not installed\n";

}  // namespace

// The help with the defaults the tool starts from (TAppOptions, FontSpec, DefaultMaxOutput), so
// that it cannot tell other values than the tool uses.
std::string HelpText() {
    const TAppOptions defaults{};
    // A fill text is shown quoted, a lone blank in words.
    auto shownFill = [](const std::string& fill) {
        return fill == " " ? std::string("one blank") : "\"" + fill + "\"";
    };
    const std::pair<std::string_view, std::string> values[] = {
        {"{font}", defaults.FontName},
        {"{size}", std::to_string(defaults.FontHeight)},
        {"{solid}", shownFill(defaults.SolidText)},
        {"{blank}", shownFill(defaults.BlankText)},
        {"{arrangement}", defaults.Horizontal ? "side by side" : "stacked"},
        {"{dpi}", std::to_string(FontSpec{}.Ppi)},
        {"{max-output}", std::to_string(DefaultMaxOutput)},
    };
    std::string text(HelpTemplate);
    for (const auto& [name, value] : values) {
        const size_t at = text.find(name);
        if (at != std::string::npos) text.replace(at, name.size(), value);
    }
    return text;
}

}  // namespace quillmere
