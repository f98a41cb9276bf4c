#include "app/app.h"
#include "online/firebase.h"
#include "profile/save_manager.h"
#include "rules/game_manager.h"

namespace velk {

void create_services(Services& services) {
    services.log().info("App", "starting");
    services.emplace<SaveManager>(services);  // first: the others read the profile at start
    services.emplace<GameManager>(services);
    services.add_ref<LeagueAccount>(services.emplace<Firebase>(services));
}

void register_scenes(SceneTree& tree, Services&) {
    // The hub takes this path over once it exists; until then the title is an empty scene.
    tree.register_scene(FIRST_SCENE, [] { return std::make_unique<Node>("TitleScreen"); });
}

}  // namespace velk
