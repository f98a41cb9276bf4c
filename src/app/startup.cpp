#include "app/app.h"
#include "profile/save_manager.h"
#include "rules/endergy_economy.h"

namespace velk {

void create_services(Services& services) {
    services.log().info("App", "starting");
    auto& save =
        services.emplace<SaveManager>(services);  // first: the others read the profile at start
    auto& pages = services.emplace<EndergyPageTable>(
        EndergyPageTable::load(services.resources(), services.log()));
    services.emplace<EndergyEconomy>(save, pages, services.log());
}

void register_scenes(SceneTree& tree, Services&) {
    // The hub takes this path over once it exists; until then the title is an empty scene.
    tree.register_scene(FIRST_SCENE, [] { return std::make_unique<Node>("TitleScreen"); });
}

}  // namespace velk
