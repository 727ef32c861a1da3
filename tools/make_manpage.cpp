// Writes the manual page from its template (dist/linux/sword-duel.6) and the command line's own
// table of options (app::optionTable, which --help prints), so the two never disagree.
// Usage: make_manpage TEMPLATE VERSION OUT ; replaces the template's @PROJECT_VERSION@, and its
// lines @SYNOPSIS@ and @OPTIONS@ with the synopsis and the options.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/options.h"

namespace {

// Text as roff shows it literally: backslashes escaped, hyphens as minus signs (so that a copied
// option works), and a line that would start with a control character kept as text.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// An option's name, never hyphenated across lines.
std::string flag(const char* name) { return "\\%" + roff(name); }

std::string synopsis() {
    std::string out = ".B sword-duel\n";
    for (const app::OptionHelp& o : app::optionTable()) {
        // "\%[" keeps the whole "[--option" word from being hyphenated.
        if (*o.value) out += ".RB \\%[ " + roff(o.flag) + "\n.IR " + roff(o.value) + " ]\n";
        else out += ".RB \\%[ " + roff(o.flag) + " ]\n";
    }
    return out;
}

std::string options() {
    std::string out;
    for (const app::OptionHelp& o : app::optionTable()) {
        out += ".TP\n";
        if (*o.value) out += ".BI " + flag(o.flag) + " \" " + roff(o.value) + "\"\n";
        else out += ".B " + flag(o.flag) + "\n";
        out += roff(o.text) + "\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_manpage TEMPLATE VERSION OUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make_manpage: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream page;
    bool sawSynopsis = false, sawOptions = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "@SYNOPSIS@") {
            page << synopsis();
            sawSynopsis = true;
            continue;
        }
        if (line == "@OPTIONS@") {
            page << options();
            sawOptions = true;
            continue;
        }
        for (size_t at; (at = line.find("@PROJECT_VERSION@")) != std::string::npos;)
            line.replace(at, 17, argv[2]);
        page << line << "\n";
    }
    if (!sawSynopsis || !sawOptions) {
        std::cerr << "make_manpage: " << argv[1] << " has no line " << (sawSynopsis ? "@OPTIONS@" : "@SYNOPSIS@") << "\n";
        return 1;
    }
    std::ofstream out(argv[3]);
    out << page.str();
    if (!out.flush()) {
        std::cerr << "make_manpage: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
