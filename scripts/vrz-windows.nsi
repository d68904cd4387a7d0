; The installer of vrz.exe for Windows, built by scripts/package-windows:
; the program in Program Files, Start-menu entries "VRZ" and
; "VRZ (démonstration)", an uninstaller. VERSION and STAGE are given on the
; command line of makensis.
; 64-bit like vrz.exe (and runnable under a 64-bit-only Wine).
Target amd64-unicode
!include "MUI2.nsh"

Name "VRZ ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\VRZ"
InstallDirRegKey HKLM "Software\VRZ" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VRZ"

Section "VRZ"
  SetOutPath "$INSTDIR"
  File "${STAGE}\vrz.exe"
  File "${STAGE}\vrz-courbe.exe"
  File "${STAGE}\vrz-demo.cmd"
  File "${STAGE}\LISEZMOI.txt"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\VRZ"
  CreateShortcut "$SMPROGRAMS\VRZ\VRZ.lnk" "$INSTDIR\vrz.exe"
  CreateShortcut "$SMPROGRAMS\VRZ\VRZ (démonstration).lnk" "$INSTDIR\vrz-demo.cmd" "" "$INSTDIR\vrz.exe"
  CreateShortcut "$SMPROGRAMS\VRZ\Lisez-moi.lnk" "$INSTDIR\LISEZMOI.txt"
  ; A saved titration dropped on it is analysed beside itself.
  CreateShortcut "$DESKTOP\Courbe VRZ (glisser un fichier ici).lnk" "$INSTDIR\vrz-courbe.exe"
  WriteRegStr HKLM "Software\VRZ" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "VRZ"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\VRZ\VRZ.lnk"
  Delete "$SMPROGRAMS\VRZ\VRZ (démonstration).lnk"
  Delete "$SMPROGRAMS\VRZ\Lisez-moi.lnk"
  RMDir "$SMPROGRAMS\VRZ"
  Delete "$DESKTOP\Courbe VRZ (glisser un fichier ici).lnk"
  Delete "$INSTDIR\vrz.exe"
  Delete "$INSTDIR\vrz-courbe.exe"
  Delete "$INSTDIR\vrz-demo.cmd"
  Delete "$INSTDIR\LISEZMOI.txt"
  Delete "$INSTDIR\desinstaller.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\VRZ"
SectionEnd
