@echo off
rem convert.bat: converts the .pid files of a folder to PID version 1.1 with
rem korvane.com, the console form of korvane.exe, beside this file.
rem
rem   convert.bat INFOLDER OUTFOLDER   into OUTFOLDER, made when it is missing
rem   convert.bat INFOLDER             into the folder "converted" in INFOLDER
rem
rem A folder dropped onto convert.bat is converted the second way; two items
rem dropped at once are refused, as the second would be taken for OUTFOLDER.
rem Korvane's messages go to korvane.log in the output folder (into %TEMP%
rem when that folder cannot be made). The last line says OK or PROBLEMS, with
rem how many .pid files were converted, and the exit code is 0 or 1 to match
rem (2 for a wrong call): korvane's own exit code is 0 for every run that
rem finishes, whatever its problems, so the log is what tells; it is 1 where
rem a message could not be written to the log (a full disk), and then the
rem log cannot tell.
setlocal
rem Started by Explorer (a drop, a double-click, a shortcut), cmd's own
rem command line names this file; the window then waits for a key at the
rem end, so that its last line can be read. Typed in cmd or called from
rem another batch file, it never waits.
set "explorer="
set "started=%cmdcmdline%"
if defined started set "started=%started:"=%"
if defined started call set "rest=%%started:%~f0=%%"
if defined started if /i not "%rest%"=="%started%" set "explorer=1"
if "%~1"=="" goto usage
if defined explorer if not "%~2"=="" goto dropped
set "in=%~1"
set "out=%~2"
if not defined out set "out=%~1\converted"
rem Every name Korvane takes (ending in .pid in any letter case, hidden ones
rem and folders too, each of which Korvane reports), counted before the run.
set "found=0"
if not exist "%in%\" goto run
for /f "delims=" %%F in ('dir /b /a "%in%\*.pid" 2^>nul') do if /i "%%~xF"==".pid" set /a found+=1
if %found%==0 goto none
rem The output folder is made only for an input folder that exists, so that a
rem mistyped one is reported, not made.
if not exist "%out%\" mkdir "%out%"
:run
set "log=%out%\korvane.log"
if not exist "%out%\" set "log=%TEMP%\korvane.log"
rem %~dp0 is this file's folder; the quotes around the whole argument keep
rem cmd from taking "|" for a pipe.
"%~dp0korvane.com" "%in%|%out%|4721" 2> "%log%"
set "status=%errorlevel%"
rem One line of the log for each file Korvane could not convert; a message
rem about a folder means that none was.
set "problems=0"
set "none="
for /f "usebackq tokens=1-5" %%a in ("%log%") do (
  set /a problems+=1
  if "%%e"=="input-directory:" set "none=1"
  if "%%e"=="output-directory:" set "none=1"
)
set /a converted=found-problems
if defined none set "converted=0"
if %converted% lss 0 set "converted=0"
set "size="
for %%F in ("%log%") do set "size=%%~zF"
if "%status%"=="1" goto lost
if "%size%"=="0" goto ok
rem Korvane writes the log in the ANSI code page, as Windows programs write
rem text files, and type shows a file in the console's code page (the OEM
rem one, another): a name such as Mueller with an u-umlaut would come out
rem garbled. So the console shows the ANSI code page while the log is
rem shown, and its own again after it. Written to a file or a pipe, the log
rem goes on as it is.
set "acp="
set "console="
for /f "tokens=1,3" %%a in ('reg query "HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage" /v ACP 2^>nul') do if /i "%%a"=="ACP" set "acp=%%b"
for /f "tokens=2 delims=:." %%c in ('chcp 2^>nul') do set /a "console=%%c" 2>nul
if "%console%"=="0" set "console="
if defined acp if defined console chcp %acp% >nul
type "%log%"
if defined acp if defined console chcp %console% >nul
echo PROBLEMS: %converted% of %found% .pid files converted; Korvane reported the problems above; they are in "%log%".
set "result=1"
goto end
:ok
echo OK: %converted% of %found% .pid files of "%in%" are converted into "%out%".
set "result=0"
goto end
:lost
echo PROBLEMS: Korvane could not write all of its messages to "%log%" (is that disk full?), so which of the %found% .pid files were converted is not known.
set "result=1"
goto end
:none
echo PROBLEMS: there is no .pid file in "%in%"; nothing was converted.
set "result=1"
goto end
:dropped
echo PROBLEMS: more than one item was dropped onto convert.bat; nothing was converted. Drop one folder at a time.
set "result=2"
goto end
:usage
echo Usage: convert.bat INFOLDER [OUTFOLDER], or drop a folder onto convert.bat.
set "result=2"
:end
if defined explorer pause
exit /b %result%
