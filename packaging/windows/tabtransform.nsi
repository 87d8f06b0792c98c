; The Windows setup: both programs into Program Files, a Start-menu shortcut for the window, an
; uninstaller registered in Apps & Features. Silent with /S. Its pages speak English or Russian,
; as the user's interface language is, and so does the shortcut's name. With -DGEODESY, the moves
; between coordinate systems and GeoTIFFs (DIST\tabtransform-geodesy.dll, with the process that
; writes GeoTIFFs, DIST\tabtransform-geotiff-writer.exe) and PROJ's database (DIST\proj.db) go
; beside the programs, where they look for them.
;   makensis -DVERSION=0.1.0 -DDIST=build-windows/dist -DOUTFILE=... [-DGEODESY] tabtransform.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tabtransform"
!include MUI2.nsh

Name "tabtransform ${VERSION}"
Caption "tabtransform ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\tabtransform"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "tabtransform"
VIAddVersionKey /LANG=0 "FileDescription" "tabtransform setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "tabtransform authors"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the one for a user of any other language.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString TITLE ${LANG_ENGLISH} "TAB File Transformation"
LangString TITLE ${LANG_RUSSIAN} "Трансформирование TAB файлов"

Section "tabtransform"
  SetRegView 64
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${DIST}\tabtransform.exe"
  File "${DIST}\tabtransform-cli.exe"
!ifdef GEODESY
  File "${DIST}\tabtransform-geodesy.dll"
  File "${DIST}\tabtransform-geotiff-writer.exe"
  File "${DIST}\proj.db"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\$(TITLE).lnk" "$INSTDIR\tabtransform.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "tabtransform ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "tabtransform"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tabtransform.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  SetShellVarContext all
  ; Under either name: the uninstaller may speak another language than the setup did.
  Delete "$SMPROGRAMS\TAB File Transformation.lnk"
  Delete "$SMPROGRAMS\Трансформирование TAB файлов.lnk"
  Delete "$INSTDIR\tabtransform.exe"
  Delete "$INSTDIR\tabtransform-cli.exe"
  Delete "$INSTDIR\tabtransform-geodesy.dll"
  Delete "$INSTDIR\tabtransform-geotiff-writer.exe"
  Delete "$INSTDIR\proj.db"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
