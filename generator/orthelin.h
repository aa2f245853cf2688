// The generator's run and the device.xml writer.
#pragma once

#include <windows.h>

#include <object.h>
#include <xmlnode.h>

// The program's whole run (WinMain, in main.cpp, is nothing else): writes the description
// and signs it. 0 when the description is current and signed, 1 when writing or signing
// failed. One run at a time per device: a run waits while another holds
// DESCRIPTION_LOCK_NAME.
int writeAndSignDescription();

// The named mutex a run owns from before its work file is made until its signature is in
// place: the work files have fixed names, so two runs at once would write into each other's.
inline constexpr const WCHAR* DESCRIPTION_LOCK_NAME = u"Orthelin device.xml and device.sig";

// What one writing of the description came to.
enum class DescriptionResult {
    Changed, // the new description waits in the work file (path with "t" appended)
    Unchanged, // the new content equals the existing description, which is kept
    NoDeviceFile, // the registry switch keeps the existing description untouched
    Failed, // the work file could not be written or could not replace the description
};

// Writes the new description into the work file and compares it with the existing one;
// the run renames the work file only once its signature is ready, so the result tells a
// failure apart from an unchanged description.
DescriptionResult createDeviceXMLFile(const WCHAR* path);
// Renames the work file over the description in one step; the work file is removed on failure.
BOOL replaceWithWorkFile(const WCHAR* path);
BOOL isNoDeviceFileSet();
BOOL getOrAddChild(tamrix::IXmlNode* parent, const WCHAR* name, tamrix::InterfacePtr<tamrix::IXmlNode>& child);
BOOL findChild(tamrix::IXmlNode* parent, const WCHAR* name, tamrix::InterfacePtr<tamrix::IXmlNode>& child);

// The signing key: the CE path of the PRIVATEKEYBLOB file comes from the registry value
// "SigningKeyFile" (HKLM\Information, else HKLM\Tamrix), else DEFAULT_SIGNING_KEY_FILE.
// The setting is optional: when it is absent (or empty) the default is used without a line.
inline constexpr const WCHAR* DEFAULT_SIGNING_KEY_FILE = u"\\Windows\\Orthelin\\signing.key";
inline constexpr DWORD SIGNING_KEY_BYTES = 596;
// Reads and checks the blob (1024-bit RSA key-exchange PRIVATEKEYBLOB); FALSE with an
// ERROR line when the file is missing or malformed.
BOOL loadSigningKey(BYTE key[SIGNING_KEY_BYTES]);
