// velk-sim: plays or inspects the game's rules without a screen (see app/velk_sim.h).
#include <iostream>
#include <string>
#include <vector>

#include "app/velk_sim.h"
#include "engine/os_info.h"
#include "engine/resources.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool dev_files = velk::OsInfo::detect(true).dev_environment;
    return velk::velk_sim_main(args, velk::DirResources::find_root(argv[0]), dev_files, std::cout,
                               std::cerr);
}
