#include "VeltoConnect/providers/TerminalScript.h"

namespace velto::connect {

std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string terminalScript(std::string_view title, std::string_view command, const std::filesystem::path& finished) {
    auto with = [&](const char* extension) {
        std::filesystem::path p = finished;
        return shellQuoted(p.replace_extension(extension).string());
    };
    const std::string code = shellQuoted(finished.string());
    const std::string written = shellQuoted(finished.string() + ".part");
    const std::string tty = with("tty");
    const std::string pid = with("pid");
    std::string s;
    s += "#!/bin/zsh\n";
    s += "export PATH=\"$HOME/.local/bin:$HOME/.claude/local:$HOME/.bun/bin:$HOME/.volta/bin:$HOME/.npm-global/bin:"
         "/opt/homebrew/bin:/usr/local/bin:$PATH\"\n";
    s += "mine=$(tty 2>/dev/null)\n";
    // The window closes when its shell ends, so hanging up its terminal closes it. The tty file lies in
    // the shared temporary folder: only a terminal device of this user's own is ever hung up.
    s += "close_window() {\n";
    s += "  if [[ \"$1\" == /dev/pts/<-> && -c \"$1\" && -O \"$1\" ]]; then\n";
    s += "    pkill -HUP -t \"${1#/dev/}\" >/dev/null 2>&1\n";
    s += "  fi\n";
    s += "}\n";
    s += "if [[ -f " + tty + " ]]; then\n";
    s += "  old=$(<" + tty + ")\n";
    s += "  [[ \"$old\" != \"$mine\" ]] && close_window \"$old\"\n";
    s += "fi\n";
    s += "printf '%s' \"$mine\" > " + tty + "\n";
    s += "printf '%s' \"$$\" > " + pid + "\n";
    s += "clear 2>/dev/null\n";
    s += "printf '%s\\n\\n' " + shellQuoted("Velto Connect: " + std::string(title)) + "\n";
    s += "printf '%s\\n\\n' " + shellQuoted("$ " + std::string(command)) + "\n";
    // In a subshell, so that a command that ends its shell (exit, exec) still leaves its code.
    s += "(\n" + std::string(command) + "\n)\n";
    s += "code=$?\n";
    s += "echo\n";
    s += "if [[ $code -eq 0 ]]; then\n";
    s += "  echo 'Done. This window closes by itself, and Velto Connect takes it from here.'\n";
    s += "elif [[ $code -eq 127 ]]; then\n";
    s += "  echo \"That didn't start (error $code): the program wasn't found. Velto Connect says what to do next, and "
         "this window closes when you press the button again.\"\n";
    s += "else\n";
    s += "  echo \"That didn't finish (error $code). Velto Connect says what to do next, and this window closes when "
         "you press the button again.\"\n";
    s += "fi\n";
    s += "printf '%s' \"$code\" > " + written + " && mv -f " + written + " " + code + "\n";
    s += "rm -f " + pid + " \"$0\"\n";
    s += "if [[ $code -eq 0 ]]; then\n";
    s += "  rm -f " + tty + "\n";
    // The pause only serves someone reading the window.
    s += "  [[ -t 1 ]] && sleep 2\n";
    s += "  exit 0\n";
    s += "fi\n";
    // A failed step keeps its window, on a terminal, until the next step of the provider hangs it up.
    s += "if [[ -t 1 ]]; then\n";
    s += "  while true; do sleep 3600; done\n";
    s += "fi\n";
    s += "exit $code\n";
    return s;
}

}  // namespace velto::connect
