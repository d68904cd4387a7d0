; The installer of vrz.exe for Windows, built by scripts/package-windows.
; For the current user, without administrator rights, by default: the
; program in %LOCALAPPDATA%\Programs\VRZ, the user's Start-menu entries, an
; uninstall entry under HKCU. Run as administrator: for all users (Program
; Files, the common Start menu, HKLM), unless /CURRENTUSER is given.
; Start-menu entries "VRZ", "VRZ (démonstration)" and "Lisez-moi" (and
; vrz-courbe.exe's "Courbe VRZ" on the desktop), whose
; working folder is the program's own: started there, vrz.exe works in the
; user's Documents\VRZ, which it makes at its first launch (an all-users
; shortcut cannot name each user's Documents).
; VERSION (1.0), VERSION4 (1.0.0.0), STAGE, ICON and OUTFILE are given on
; the command line of makensis.
; 64-bit like vrz.exe (and runnable under a 64-bit-only Wine).
Unicode true
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PUBLISHER "Mainteneurs de vrz"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VRZ"

Name "VRZ"
Caption "VRZ ${VERSION} - installation"
UninstallCaption "VRZ ${VERSION} - désinstallation"
BrandingText "VRZ ${VERSION} - titrage au pH-mètre"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1036 "ProductName" "VRZ"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de VRZ ${VERSION}"
VIAddVersionKey /LANG=1036 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "© 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

Var AllUsers  ; 1: for all users (HKLM, Program Files), 0: for this user

; Elevated (an administrator's "Exécuter en tant qu'administrateur"): for
; all users, unless /CURRENTUSER. Else for this user alone.
!macro ChooseMode
  StrCpy $AllUsers 0
  UserInfo::GetAccountType
  Pop $0
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/CURRENTUSER" $2
  ${If} $0 == "Admin"
  ${AndIf} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
!macroend

!macro UseMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    SetRegView 64
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

Function .onInit
  !insertmacro ChooseMode
  !insertmacro UseMode
  ; /D= on the command line has already set $INSTDIR.
  ${If} $INSTDIR == ""
    ${If} $AllUsers == 1
      StrCpy $INSTDIR "$PROGRAMFILES64\VRZ"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\VRZ"
    ${EndIf}
  ${EndIf}
FunctionEnd

!macro WriteUninstallEntry ROOT
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayName" "VRZ"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vrz.exe,0"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\desinstaller.exe" /S'
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoRepair" 1
!macroend

Section "VRZ"
  SetOutPath "$INSTDIR"
  File "${STAGE}\vrz.exe"
  File "${STAGE}\vrz-courbe.exe"
  File "${STAGE}\vrz-demo.cmd"
  File "${STAGE}\LISEZMOI.txt"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  ; The shortcuts' working folder is $OUTPATH, the program's own folder.
  CreateDirectory "$SMPROGRAMS\VRZ"
  CreateShortcut "$SMPROGRAMS\VRZ\VRZ.lnk" "$INSTDIR\vrz.exe" "" "$INSTDIR\vrz.exe" 0 \
    SW_SHOWNORMAL "" "Titrage au pH-mètre PHM 210"
  CreateShortcut "$SMPROGRAMS\VRZ\VRZ (démonstration).lnk" "$INSTDIR\vrz-demo.cmd" "" \
    "$INSTDIR\vrz.exe" 0 SW_SHOWNORMAL "" "VRZ sur le pH-mètre simulé"
  CreateShortcut "$SMPROGRAMS\VRZ\Lisez-moi.lnk" "$INSTDIR\LISEZMOI.txt"
  ; A saved titration dropped on it is analysed beside itself. On the
  ; user's desktop, or on every user's for all users.
  CreateShortcut "$DESKTOP\Courbe VRZ (glisser un fichier ici).lnk" "$INSTDIR\vrz-courbe.exe"
  ; The size in KB of what was installed, for "Applications et fonctionnalités".
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  ${If} $AllUsers == 1
    !insertmacro WriteUninstallEntry HKLM
  ${Else}
    !insertmacro WriteUninstallEntry HKCU
  ${EndIf}
SectionEnd

; The uninstaller knows its mode from where its entry is: the all-users one
; names its folder in HKLM.
Function un.onInit
  StrCpy $AllUsers 0
  SetRegView 64
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_OK|MB_ICONEXCLAMATION \
        "VRZ est installé pour tous les utilisateurs : désinstallez-le en administrateur (clic droit, « Exécuter en tant qu'administrateur »)." \
        /SD IDOK
      SetErrorLevel 5
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro UseMode
FunctionEnd

Section "Uninstall"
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
  ; %LOCALAPPDATA%\Programs when VRZ was all it held. The titrations
  ; (Documents\VRZ) and the recovery folder (%LOCALAPPDATA%\vrz) are the
  ; user's and stay.
  ${If} $AllUsers == 0
    RMDir "$LOCALAPPDATA\Programs"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${Else}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
