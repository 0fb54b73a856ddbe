// corvantide-sim: loads the configuration in a working folder, as the plugin does in the game,
// and prints what was loaded.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "config/config_file.h"
#include "config/loader.h"
#include "config/settings.h"
#include "natives/call_sections.h"
#include "natives/catalogue.h"

using namespace corvantide;

int main(int argc, char** argv) {
  if (argc > 2 ||
      (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::printf(
        "usage: corvantide-sim [FOLDER]\n"
        "Loads FOLDER/Corvantide.ini (default: the current folder), writing the default\n"
        "file first if there is none, and prints what was loaded.\n");
    return argc == 2 ? 0 : 2;
  }
  if (argc == 2) {
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
      std::fprintf(stderr, "corvantide-sim: cannot enter %s: %s\n", argv[1],
                   error.message().c_str());
      return 2;
    }
  }
  loadConfiguration();
  std::printf("configuration: %s\n",
              std::filesystem::absolute(configPath).lexically_normal().c_str());
  std::printf("on/off key: 0x%02X\n", settings.modActivateKey);
  std::printf("starts enabled: %s\n", settings.defaultEnabled ? "yes" : "no");
  std::printf("catalogue: %zu names, %zu signatures\n", names.size(), signatures.size());
  std::printf("loop list: %zu calls\n", loopList.size());
  for (const auto button : allButtons)
    for (int level = 1; level <= maxLevel; ++level)
      if (const auto& list = onceList(button, level); !list.empty())
        std::printf("once list %c%d: %zu calls\n", buttonLetter(button), level, list.size());
  return 0;
}
