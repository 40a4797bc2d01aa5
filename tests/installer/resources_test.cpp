/*
 * Inspects the built installer's resources without ever running it. The version block is copied
 * into a buffer and queried there; the manifest and icon are looked up in the file mapped as data.
 * Expected versions and names come from the build settings, so a resource that drifts from them
 * fails here.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "build_settings.h"
#include "platform/text.h"

namespace {

// Looks the name up in one fixed language and code page table. A missing table or name gives an
// empty string, so the caller's comparison fails with a readable message and no null pointer is
// read. The value found lies inside the block and is copied out as the Text is made.
Text VersionString(const std::vector<unsigned char>& block, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const Text key = Text(L"\\StringFileInfo\\080404B0\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || !value) return L"";
    return static_cast<const wchar_t*>(value);
}

TEST(InstallerResources, VersionBlockNamesTheGroupAndTheProduct) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(TOVELA_INSTALLER_EXE, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(TOVELA_INSTALLER_EXE, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer received here leads into the block, which must therefore outlive every use of
    // it.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The version the build was made with (TOVELA_VERSION, 1.0.0.0 unless set).
    EXPECT_EQ(fixed->dwFileVersionMS, TOVELA_VERSION_MS);
    EXPECT_EQ(fixed->dwFileVersionLS, TOVELA_VERSION_LS);
    EXPECT_EQ(fixed->dwProductVersionMS, TOVELA_VERSION_MS);
    EXPECT_EQ(VersionString(block, L"FileDescription"), TOVELA_GROUP_NAME);
    EXPECT_EQ(VersionString(block, L"ProductName"), L"《Tovela》 汉化" TOVELA_VERSION_SHORT L"安装与卸载程序");
    EXPECT_EQ(VersionString(block, L"FileVersion"), TOVELA_VERSION_TEXT);
    EXPECT_EQ(VersionString(block, L"ProductVersion"), TOVELA_VERSION_TEXT);
}

TEST(InstallerResources, ManifestRunsAsInvokerDpiAwareWithClassicControlsAndTheIconIsThere) {
    // Mapped as data, the program's own code doesn't run and its imports aren't loaded, while the
    // resource functions still work on the handle.
    HMODULE image = LoadLibraryExW(TOVELA_INSTALLER_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "an embedded manifest";
    const char* data = static_cast<const char*>(LockResource(LoadResource(image, found)));
    // A resource has no terminating null, so its length must come from SizeofResource.
    const std::string manifest(data, SizeofResource(image, found));
    // These are plain text searches, not XML parsing: a change of spacing, quoting or attribute
    // order in the manifest fails them even when its meaning stays the same.
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    // The build's version, as in the version block.
    EXPECT_NE(manifest.find("name=\"LanZhou.Tovela.ChsSetup\" version=\"" + ToUtf8(TOVELA_VERSION_TEXT) + "\""), std::string::npos);
    EXPECT_NE(manifest.find("<description>" + ToUtf8(L"《Tovela》汉化" TOVELA_VERSION_SHORT L"安装与卸载程序") + "</description>"),
              std::string::npos);
    EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos) << "classic controls";
    // Per-monitor aware (version 2) where Windows knows it, system aware where it does not
    // (Windows 7, 8.1 and 10 before 1703 skip what they do not know).
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>"),
              std::string::npos);
    EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                            "PerMonitorV2, System</dpiAwareness>"),
              std::string::npos);
    for (const char* os : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
        EXPECT_NE(manifest.find(os), std::string::npos) << os;
    }
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)), nullptr) << "the icon group";
    FreeLibrary(image);
}

}  // namespace
