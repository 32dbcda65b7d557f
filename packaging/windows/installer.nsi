; TarvexSetup-<version>.exe: installs the contents of build-windows/dist into Program Files, a
; Start-menu entry for the window program, and an uninstaller listed in "Programs and Features".
; Built on Linux with makensis (the CMake target `installer`):
;   makensis -DVERSION=0.1 -DDIST=build-windows/dist -DOUTFILE=TarvexSetup-0.1.exe installer.nsi
; Fleet installs run it silently: TarvexSetup-<version>.exe /S [/D=C:\Folder\Of\Choice]
; and remove it with "<folder>\Uninstall.exe" /S. The user's configuration and state under
; %LOCALAPPDATA%\TarvexApp stay: they are the user's, not the program's.
; A 64-bit installer for the 64-bit programs (it runs where they run).
Target amd64-unicode
!ifndef VERSION
  !error "VERSION is not defined (-DVERSION=...)"
!endif
!ifndef VERSION4
  !define VERSION4 "${VERSION}.0.0"
!endif
!ifndef DIST
  !error "DIST is not defined (-DDIST=build-windows/dist)"
!endif
!ifndef OUTFILE
  !define OUTFILE "TarvexSetup-${VERSION}.exe"
!endif
!define PRODUCT "Tarvex Comm Manager"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TarvexCommManager"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

!include "MUI2.nsh"
!define MUI_ICON "${DIST}/../packaging/tarvex.ico"
!define MUI_UNICON "${DIST}/../packaging/tarvex.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} set-up"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Tarvex"
VIAddVersionKey "LegalCopyright" "Tarvex"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "${PRODUCT}"
  SetOutPath "$INSTDIR"
  File /r "${DIST}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\TarvexApp.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tarvex"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\TarvexApp.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
