#include "frm_main.h"

#include <utility>

#include "artwork.h"
#include "click_areas.h"
#include "discmenu_settings.h"
#include "vcl/jpeg_image.h"

namespace discmenu {
namespace {

constexpr int kClientWidth = 594;
constexpr int kClientHeight = 450;
constexpr vcl::TRect kImageBounds{0, 0, 641, 481};

constexpr DiscPath kDriverInstaller{"\\Drivers\\Setup.exe", "Drivers\\Setup.exe"};
constexpr DiscPath kSetupApplication{"\\Drivers\\WPS.exe", "Drivers\\WPS.exe"};
constexpr DiscPath kPdfReaderInstaller{"\\Acrobat Reader\\setup.exe", "Acrobat Reader\\setup.exe"};
constexpr DiscPath kUserManual{"\\Manual\\discmenu_MN.PDF", "Manual\\discmenu_MN.PDF"};

using Handler = void (TfrmMain::*)();

// The click handler of each label of kClickAreas.
constexpr std::pair<const char*, Handler> kHandlers[] = {
    {"lblInstall", &TfrmMain::lblInstallClick}, {"lblUtility", &TfrmMain::lblUtilityClick},
    {"lblAcrobat", &TfrmMain::lblAcrobatClick}, {"lblpdf", &TfrmMain::lblpdfClick},
    {"lblqbm", &TfrmMain::lblqbmClick},         {"lblClose", &TfrmMain::lblCloseClick},
};

Handler HandlerOf(std::string_view name) {
    for (const auto& [label, handler] : kHandlers) {
        if (name == label)
            return handler;
    }
    return nullptr;
}

}  // namespace

TfrmMain::TfrmMain(vcl::ILauncher& launcher, CurrentDirectory current_directory)
    : launcher_(launcher), current_directory_(std::move(current_directory)) {
    SetCaption(kCaption);
    SetClientSize(kClientWidth, kClientHeight);
    SetIcon(kMenuIcon);
    auto picture = std::make_unique<vcl::TJPEGImage>();
    picture->LoadFromMemory(kMenuPicture, kMenuPictureSize);
    AddImage("imgInstall").SetPicture(std::move(picture));
    for (const ClickArea& area : kClickAreas) {
        vcl::TLabel& label = AddLabel(area.name);
        label.SetCursor(vcl::TCursor::crHandPoint);
        const Handler handler = HandlerOf(area.name);
        label.SetOnClick([this, handler] { (this->*handler)(); });
    }
}

// The client size stands for the outer size of 600 × 477, which depends on the window
// manager's frame.
void TfrmMain::FormCreate() {
    SetClientSize(kClientWidth, kClientHeight);
    FindControl("imgInstall")
        ->SetBounds(kImageBounds.left, kImageBounds.top, kImageBounds.width, kImageBounds.height);
    for (const ClickArea& area : kClickAreas) {
        const vcl::TRect& r = area.bounds;
        FindControl(area.name)->SetBounds(r.left, r.top, r.width, r.height);
    }
}

void TfrmMain::lblInstallClick() {
    OpenOnDisc(kDriverInstaller);
}
void TfrmMain::lblUtilityClick() {
    OpenOnDisc(kSetupApplication);
}
void TfrmMain::lblAcrobatClick() {
    OpenOnDisc(kPdfReaderInstaller);
}
void TfrmMain::lblpdfClick() {
    OpenOnDisc(kUserManual);
}
void TfrmMain::lblqbmClick() {
    Open(kSellerAddress);
}
void TfrmMain::lblCloseClick() {
    Close();
}

// The current directory is read at each click. A directory without drive form opens nothing.
void TfrmMain::OpenOnDisc(const DiscPath& path) {
    try {
        const std::optional<vcl::TDriveDirectory> current = current_directory_();
        if (current)
            Open(AppendDiscPath(FormCurrentDirectory(*current), path));
    } catch (...) {
    }
}

// Nothing of a launch is reported: a missing file or a failed start leaves the menu as it was.
void TfrmMain::Open(const std::string& file) {
    try {
        launcher_.ShellOpen(file);
    } catch (...) {
    }
}

}  // namespace discmenu
