// The disc menu's form: the menu picture with six click areas over its entries. Each launch
// action forms its path from the current directory at the moment of the click and hands it to
// the launcher; no action reports a failure. Used on the user-interface thread only.
#pragma once

#include <functional>
#include <optional>

#include "disc_path.h"
#include "vcl/drive_path.h"
#include "vcl/form.h"
#include "vcl/launcher.h"

namespace discmenu {

// The caption; 0x99 is the trade mark sign in the ANSI code page.
inline constexpr char kCaption[] = "Skylane Go\x99 N 802.11n Wireless USB 2.0 Adapter";

class TfrmMain : public vcl::TForm {
public:
    using CurrentDirectory = std::function<std::optional<vcl::TDriveDirectory>()>;

    // Loads the form's settings and picture; throws vcl::EJPEGError when the picture is bad.
    explicit TfrmMain(vcl::ILauncher& launcher,
                      CurrentDirectory current_directory = vcl::GetCurrentDriveDirectory);

    // Sets the client size and places the picture and the click areas.
    void FormCreate() override;

    void lblInstallClick();
    void lblUtilityClick();
    void lblAcrobatClick();
    void lblpdfClick();
    void lblqbmClick();
    void lblCloseClick();

private:
    void OpenOnDisc(const DiscPath& path);
    void Open(const std::string& file);

    vcl::ILauncher& launcher_;
    CurrentDirectory current_directory_;
};

}  // namespace discmenu
