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
// Every line fits 80 columns with the defaults filled in; an option's text starts two blanks
// or more after the option, or on the next line, so that help2man makes of every option a
// tagged paragraph of the manual page.
constexpr std::string_view HelpTemplate =
    "Usage: quillmere-cli [OPTION]... [TEXT]\n"
    "Draws TEXT in large letters made of text: every pixel of every character, drawn\n"
    "with a system font, becomes one fill text. Without TEXT, each line of standard\n"
    "input is drawn as its own block of lines.\n"
    "\n"
    "  -f, --font NAME       font face (default {font}; an empty name means the\n"
    "                        default face); the Windows names 宋体, 黑体, 楷体 and\n"
    "                        the like stand for installed faces of their style\n"
    "  -s, --size POINTS     font size in points (default {size})\n"
    "      --solid TEXT      fill text for inked pixels (default {solid})\n"
    "      --blank TEXT      fill text for blank pixels (default {blank})\n"
    "  -v, --vertical        stack the characters one below the other (default\n"
    "                        {arrangement})\n"
    "  -w, --width COLUMNS   wrap the characters side by side into rows of as many\n"
    "                        whole blocks as fit in COLUMNS terminal columns (a\n"
    "                        wide character counts two), one blank line between\n"
    "                        rows; stacked output is not wrapped\n"
    "  -t, --terminal        wrap within the terminal's width (where there is no\n"
    "                        terminal, the COLUMNS variable's, else 80)\n"
    "      --align WHERE     left (default), center or right: where each row of\n"
    "                        blocks stands within the width (needs -w or -t)\n"
    "      --dpi N           screen resolution that turns points into pixels\n"
    "                        (default {dpi})\n"
    "      --settings FILE   take font, size, arrangement and fill texts from a\n"
    "                        Quillmere.ini (code page 936 or UTF-16 with its mark);\n"
    "                        options given on the command line override it\n"
    "      --trim            drop the rows and columns without ink at the outer\n"
    "                        edges (with a width, of each row of blocks)\n"
    "      --max-output BYTES\n"
    "                        refuse to write more than BYTES bytes (default\n"
    "                        {max-output}, one gibibyte); every byte counts: the\n"
    "                        indent and blank lines of a layout, HTML and colours\n"
    "      --font-file PATH  draw with this font file as it is, in place of the\n"
    "                        face -f names\n"
    "      --format FORMAT   text (default), html (a whole HTML5 page that shows\n"
    "                        the picture in a browser) or ansi (text with terminal\n"
    "                        colours)\n"
    "      --fragment        with --format html, write only the <pre> element\n"
    "      --color COLOR     colour the ink: a CSS colour name such as red, or\n"
    "                        #rrggbb; on a terminal the format is then ansi\n"
    "                        unless --format says otherwise\n"
    "      --gradient COLOR,COLOR[,...]\n"
    "                        colour the ink with these colours blending from the\n"
    "                        picture's first column to its last\n"
    "      --list-fonts      list the font families, one a line, then the Windows\n"
    "                        face names that stand for them, marked \"(alias)\", and\n"
    "                        exit\n"
    "  -o FILE               write to FILE instead of standard output; FILE is\n"
    "                        replaced only once all of it was written\n"
    "      --encoding NAME   write a file or pipe in utf-8, gb18030 or utf-16\n"
    "                        (little-endian, with its byte-order mark)\n"
    "      --verbose         tell on standard error which font file the face\n"
    "                        resolved to\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "The rows of a picture line up only when both fill texts are as wide: a wide\n"
    "(Chinese) fill text goes with a full-width blank \"　\" or with two blanks, a\n"
    "narrow one with one blank. Fill texts of different widths are drawn all the\n"
    "same, after a warning on standard error.\n"
    "\n"
    "TEXT and standard input are UTF-8, or text in the locale's character set where\n"
    "that is another (GB18030). The picture is written as UTF-8 with LF line ends on\n"
    "Linux. On Windows a console shows it as it is; a file or pipe gets CR LF line\n"
    "ends and the console's code page (else the system's ANSI code page, 936 written\n"
    "as GB18030) where that holds every fill text, else UTF-8 with a byte-order\n"
    "mark, so that type and Notepad read it right; an HTML page is UTF-8.\n"
    "\n"
    "Examples:\n"
    "  quillmere-cli -s 10 -w 60 \"Hello, world\"\n"
    "      rows of whole letters, each at most 60 columns wide\n"
    "  quillmere-cli -s 10 -t --align center 你好\n"
    "      centred in the terminal\n"
    "  quillmere-cli -s 10 --solid 顶 --blank 　 你好\n"
    "      a wide fill text with a full-width blank, rows in line\n"
    "  quillmere-cli -s 10 --format html 你好 > banner.html\n"
    "      a web page that shows the picture\n"
    "  quillmere-cli -s 10 --format html --fragment --color teal 你好\n"
    "      only the <pre> element, for a page of one's own, in teal\n"
    "  quillmere-cli -s 10 --format ansi --color crimson 你好\n"
    "      crimson letters in the terminal\n"
    "  quillmere-cli -s 10 --gradient red,gold,#1e90ff Quillmere\n"
    "      letters blending from red through gold to blue\n"
    "  quillmere-cli --font-file ./MyFont.ttf Hello\n"
    "      drawn with a font file that is not installed\n";

}  // namespace

// The help with the defaults the tool starts from (TAppOptions, FontSpec, DefaultMaxOutput), so
// that it cannot tell other values than the tool uses.
std::string HelpText() {
    // A value-initialised TAppOptions holds the font, size, fill texts and arrangement the tool
    // starts from; the dpi comes from a fresh FontSpec and the output bound from DefaultMaxOutput
    // in HelpText.h, so every number shown is read from the code that uses it.
    const TAppOptions defaults{};
    // A fill text is shown quoted, a lone blank in words.
    auto shownFill = [](const std::string& fill) {
        return fill == " " ? std::string("one blank") : "\"" + fill + "\"";
    };
    // Each pair is a placeholder of HelpTemplate and its text. The arrangement reads "side by
    // side" when Horizontal is true, else "stacked". The numbers go through std::to_string, so the
    // size and dpi show in decimal as the tool holds them.
    const std::pair<std::string_view, std::string> values[] = {
        {"{font}", defaults.FontName},
        {"{size}", std::to_string(defaults.FontHeight)},
        {"{solid}", shownFill(defaults.SolidText)},
        {"{blank}", shownFill(defaults.BlankText)},
        {"{arrangement}", defaults.Horizontal ? "side by side" : "stacked"},
        {"{dpi}", std::to_string(FontSpec{}.Ppi)},
        {"{max-output}", std::to_string(DefaultMaxOutput)},
    };
    // The template is a constant view; a copy is made because each replacement changes the text's
    // length.
    std::string text(HelpTemplate);
    // Each placeholder appears once in HelpTemplate, so the order of the pairs does not change the
    // result.
    for (const auto& [name, value] : values) {
        // Only the first place a name stands is found; a name the template lacks is skipped, and
        // the text keeps its other lines unchanged.
        const size_t at = text.find(name);
        // The replacement may be shorter or longer than the placeholder: "{max-output}" is 12
        // characters and DefaultMaxOutput, 1 << 30, prints as "1073741824", 10 characters, so that
        // line gets 2 shorter. The lines keep within 80 columns only as long as the filled-in
        // values stay about as short as the placeholders.
        if (at != std::string::npos) text.replace(at, name.size(), value);
    }
    // The filled-in help, ready to be written as it is.
    return text;
}

}  // namespace quillmere
