#include "app/app.h"
#include "text/tr.h"

namespace velk {

void create_services(Services& services) {
    services.log().info("App", "starting");
    services.emplace<Tr>(services.resources(), "fr", Tr::StoreLanguage{}, &services.log());
}

void register_scenes(SceneTree& tree, Services&) {
    // The hub takes this path over once it exists; until then the title is an empty scene.
    tree.register_scene(FIRST_SCENE, [] { return std::make_unique<Node>("TitleScreen"); });
}

}  // namespace velk
