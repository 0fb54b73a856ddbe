#include "config/default_file.h"

#include <cstdio>
#include <fstream>

#include "config/config_file.h"
#include "host/host.h"

namespace corvantide {

void writeDefaultConfiguration() {
  const std::string temporaryPath = configPath + ".tmp";
  bool written = false;
  {
    // Text mode: on Windows every LF goes out as CR LF, as players' editors expect.
    std::ofstream out(temporaryPath, std::ios::out | std::ios::trunc);
    if (out) {
      out.write(defaultConfigurationText.data(),
                static_cast<std::streamsize>(defaultConfigurationText.size()));
      out.close();
      written = !out.fail();
    }
  }
  // Only a whole file takes the final name, and never over something that exists: a partial
  // write (full disk) leaves no file, so the next load tries again.
  if (!written || !host::renameNoReplace(temporaryPath.c_str(), configPath.c_str()))
    std::remove(temporaryPath.c_str());
}

}  // namespace corvantide
