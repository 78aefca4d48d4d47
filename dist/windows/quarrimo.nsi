; SPDX-License-Identifier: GPL-3.0-or-later
; Quarrimo's installer for Windows, made by scripts/build-windows:
;   makensis -INPUTCHARSET UTF8 -DVERSION=<version> -DOUTFILE=<setup.exe>
;            -DICON=<quarrimo.ico> -DLICENSE=<file> -DINSTALL_LIST=<file>
;            -DUNINSTALL_LIST=<file> quarrimo.nsi
; LICENSE is the licence's text in Windows' line endings (the program
; folder's LICENSE, which INSTALL_LIST installs too): the licence page shows
; no other.
; INSTALL_LIST holds the SetOutPath and File lines of the program folder,
; UNINSTALL_LIST the Delete and RMDir lines that take exactly those files
; away again: the uninstaller removes nothing it did not install, whatever
; else the chosen folder holds. Both take /S (silent).
; A 64-bit installer, as the programs are: it runs where they run, and
; without the 32-bit subsystem (nor Wine's 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quarrimo"
; The context-menu entry that the window writes at its first start; a
; write to HKEY_CLASSES_ROOT lands in the machine's classes, or in the
; user's where the user's own classes hold the key already.
!define MENU_KEY "*\Shell\Quarrimo.."

Name "Quarrimo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quarrimo"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
BrandingText "Quarrimo ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quarrimo"
VIAddVersionKey /LANG=0 "CompanyName" "Quarrimo project"
VIAddVersionKey /LANG=0 "FileDescription" "Quarrimo ${VERSION} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright 2026 the Quarrimo project"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\quarrimo.exe"
; The licence is there to be read, not agreed to: the GPL asks nothing of
; whoever only installs and runs the programs, so the page goes on with
; Next rather than "I Agree".
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicenceTerms)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
LangString LicenceTerms ${LANG_SIMPCHINESE} "Quarrimo 是自由软件，按 GNU 通用公共许可证第 3 版或任何更新版本（GPL-3.0-or-later）的条款发布，不提供任何担保。安装和使用它无须同意这些条款；复制、修改和发布它时须遵守。"
LangString LicenceTerms ${LANG_ENGLISH} "Quarrimo is free software under the GNU General Public License, version 3 or any later version (GPL-3.0-or-later), with no warranty. Installing and using it needs no agreement; copying, changing and passing it on are bound by these terms."

; The programs are 64-bit: their registry view is the one to write and clean.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Quarrimo"
  !include "${INSTALL_LIST}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Quarrimo.lnk" "$INSTDIR\quarrimo.exe" "" "$INSTDIR\quarrimo.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quarrimo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quarrimo project"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quarrimo.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  !include "${UNINSTALL_LIST}"
  ; What the window wrote: its settings marker beside it (or, where it could
  ; not write there, in the user's folder) and its context-menu entry.
  Delete "$INSTDIR\setting.ini"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Quarrimo.lnk"
  DeleteRegKey HKCR "${MENU_KEY}"
  DeleteRegKey HKLM "Software\Classes\${MENU_KEY}"
  DeleteRegKey HKCU "Software\Classes\${MENU_KEY}"
  SetShellVarContext current
  Delete "$APPDATA\quarrimo\setting.ini"
  RMDir "$APPDATA\quarrimo"
  ; The window's own settings (last folder and the like), the user's.
  DeleteRegKey HKCU "Software\quarrimo"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
