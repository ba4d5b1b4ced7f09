// silnia.exe carries a version resource made from the project's version:
// the numbers and the strings Windows shows in the file's properties.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"

namespace {

// Reads the version resource out of the silnia executable and compares it with the project's
// version macros and fixed texts. Both tests load the resource into a byte buffer and stop if it
// comes back empty, which is how a failed size query or read is reported. One then checks the
// packed binary numbers, the other looks up named strings and compares them as UTF-8. Query
// results point into the buffer, so it must outlive them.
std::vector<char> versionResourceOfSilnia() {
  const std::string path = silniaProgramPath();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  std::vector<char> resource(size);
  if (size == 0 || GetFileVersionInfoA(path.c_str(), 0, size, resource.data()) == 0) {
    resource.clear();
  }
  return resource;
}

// The first call only measures the bytes needed, the second fills the string. Passing an explicit
// length means no closing zero is needed or written.
std::string utf8(const wchar_t* text, UINT length) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string converted(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(
      CP_UTF8, 0, text, static_cast<int>(length), converted.data(), size, nullptr, nullptr);
  return converted;
}

// A string of the Polish (0x0415), Unicode (1200) block.
std::string versionString(std::vector<char>& resource, const std::wstring& name) {
  // The block key is language then code page in hex: 1200 is 04B0.
  const std::wstring query = L"\\StringFileInfo\\041504B0\\" + name;
  void* value = nullptr;
  UINT length = 0;
  // A zero length must stop here, since length - 1 would wrap around in the unsigned UINT.
  if (VerQueryValueW(resource.data(), query.c_str(), &value, &length) == 0 || length == 0) {
    return "(missing)";
  }
  // The length counts the closing zero.
  return utf8(static_cast<const wchar_t*>(value), length - 1);
}

TEST(WindowsVersion, NumbersAreTheProjectVersion) {
  std::vector<char> resource = versionResourceOfSilnia();
  ASSERT_FALSE(resource.empty());
  void* value = nullptr;
  UINT length = 0;
  ASSERT_NE(VerQueryValueW(resource.data(), L"\\", &value, &length), 0);
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  // MAKELONG takes the low word first, so 1.2.3 gives 0x00010002 here and 0x00030000 below.
  const DWORD most = MAKELONG(SILNIA_VERSION_MINOR, SILNIA_VERSION_MAJOR);
  const DWORD least = MAKELONG(0, SILNIA_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, most);
  EXPECT_EQ(fixed->dwFileVersionLS, least);
  EXPECT_EQ(fixed->dwProductVersionMS, most);
  EXPECT_EQ(fixed->dwProductVersionLS, least);
}

struct VersionString {
  const wchar_t* name;
  std::string value;
};

TEST(WindowsVersion, StringsAreExact) {
  std::vector<char> resource = versionResourceOfSilnia();
  ASSERT_FALSE(resource.empty());
  // The expected values are compared byte for byte, so the Polish letters must be compiled as
  // UTF-8.
  const VersionString strings[] = {
      {L"FileVersion", SILNIA_VERSION},
      {L"ProductVersion", SILNIA_VERSION},
      {L"ProductName", "silnia"},
      {L"FileDescription", "Silnia: dokładna wartość n! dla n od 0 do 33"},
      {L"LegalCopyright", "Copyright (c) 2026 the silnia authors"},
  };
  for (const VersionString& expected : strings) {
    EXPECT_EQ(versionString(resource, expected.name), expected.value)
        << utf8(expected.name, static_cast<UINT>(std::wstring(expected.name).size()));
  }
}

}  // namespace
