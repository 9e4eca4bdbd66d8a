#include "installer/launcher.h"

#include "installer/codepage.h"

namespace {

std::string setting(const std::map<std::string, std::string>& setup, const char* key) {
  auto it = setup.find(key);
  return it == setup.end() ? "" : toUtf8(it->second);
}

// The string escapes of the Desktop Entry format; other control characters
// are not allowed in a value and become blanks.
std::string escapeString(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) out += ' ';
    else out += c;
  }
  return out;
}

// One Exec argument: quoted when it holds a reserved character, '%' doubled
// so it is never a field code. The string escapes are applied afterwards.
std::string execArgument(const std::string& arg) {
  const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = arg.empty() || arg.find_first_of(reserved) != std::string::npos;
  std::string out = quote ? "\"" : "";
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  return quote ? out + "\"" : out;
}

std::string absolute(const std::string& path, const std::string& currentDir) {
  if (path.empty() || path[0] == '/' || currentDir.empty()) return path;
  return currentDir + "/" + path;
}

bool textModeProgram(const std::string& type) {
  return type == "WINDOWABLEVIO" || type == "FULLSCREEN" || type == "VIO" || type == "WINDOWEDVDM" ||
         type == "VDM";
}

}  // namespace

std::vector<std::string> splitParameters(const std::string& line) {
  std::vector<std::string> args;
  std::string arg;
  bool inArg = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(arg);
  return args;
}

namespace {

// The line that makes a launcher MAKDSK's (an extension key, which the
// desktops ignore).
constexpr char kObjectMark[] = "X-Heliorama-Object=true";

}  // namespace

std::string launcherText(const std::string& title, const std::map<std::string, std::string>& setup,
                         const std::string& currentDir) {
  const std::string program = setting(setup, "EXENAME");
  // GLib looks the program up before it undoes "%%", so such a path is
  // started through env, whose own name holds no "%".
  std::string exec = program.find('%') == std::string::npos ? "" : "env ";
  exec += execArgument(program);
  for (const std::string& arg : splitParameters(setting(setup, "PARAMETERS")))
    exec += " " + execArgument(arg);

  std::string name = toUtf8(title);
  for (char& c : name) c = c == '\n' ? ' ' : c;  // a title's line breaks are for icon labels
  std::string text = "[Desktop Entry]\nType=Application\nName=" + escapeString(name) +
                     "\nExec=" + escapeString(exec) + "\n";
  const std::string dir = setting(setup, "STARTUPDIR");
  if (!dir.empty()) text += "Path=" + escapeString(absolute(dir, currentDir)) + "\n";
  const std::string icon = setting(setup, "ICONFILE");
  if (!icon.empty()) text += "Icon=" + escapeString(absolute(icon, currentDir)) + "\n";
  text += std::string("Terminal=") + (textModeProgram(setting(setup, "PROGTYPE")) ? "true" : "false") +
          "\n";
  return text + "Categories=Utility;\n" + kObjectMark + "\n";  // where a menu lists it; whose it is
}

bool hasObjectMark(const std::string& text) {
  return text.find(std::string("\n") + kObjectMark + "\n") != std::string::npos;
}
