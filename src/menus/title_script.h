#pragma once
// The title screen: fades the title picture in on its animation's cue, then shows the buttons
// (play, and four links that open web pages).
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class TitleScript : public engine::Component {
public:
    /// The settings asset (assets/Resources/TitleLinks.json) that holds the four addresses.
    static constexpr const char* LinksAssetName = "TitleLinks";

    engine::Ref<engine::Image> titulo;
    engine::ObjectRef botones;
    // Filled from the links settings when created; never built into a scene.
    std::string urlFacebook;
    std::string urlTwiter;
    std::string urlRate;
    std::string urlMore;

    void awake() override;
    /// Shows, in one line, that progress will not be kept when the save cannot be used.
    void start() override;
    void update() override;

    /// Play button: loads "Mainmenu" at once.
    void pulsaplay();
    /// Link buttons: open their address (http and https only).
    void VeAFacebook();
    void VeATwiter();
    void VeARate();
    void VeAMore();

    static void describe(engine::TypeBuilder<TitleScript>& t);

private:
    /// Animation event: starts the fade-in.
    void muestraTitulo();
    /// Animation event: plays the audio source of this object from its beginning.
    void suena();
    void openLink(const char* field, const std::string& url);
    void loadLinks();
    void showUnkeptProgress();
    bool catalogueUnreadable();

    bool aparece = false;
};
