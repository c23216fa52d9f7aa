@echo off
rem convert.bat: converts the .pid files of a folder to PID version 1.1 with
rem korvane.exe, which stands beside this file.
rem
rem   convert.bat INFOLDER OUTFOLDER   into OUTFOLDER, made when it is missing
rem   convert.bat INFOLDER             into the folder "converted" in INFOLDER
rem
rem A folder dropped onto convert.bat is converted the second way (drop one
rem folder at a time: a second one would be taken as OUTFOLDER). Korvane's
rem messages go to korvane.log in the output folder (into %TEMP% when that
rem folder cannot be made). The last line says OK or PROBLEMS, and the exit
rem code is 0 or 1 to match: korvane.exe's own exit code is always 0, so the
rem log is what tells.
setlocal
if "%~1"=="" goto usage
set "in=%~1"
set "out=%~2"
if not defined out set "out=%~1\converted"
rem The output folder is made only for an input folder that exists, so that a
rem mistyped one is reported, not made.
if exist "%in%\" if not exist "%out%\" mkdir "%out%"
set "log=%out%\korvane.log"
if not exist "%out%\" set "log=%TEMP%\korvane.log"
rem %~dp0 is this file's folder; the quotes around the whole argument keep
rem cmd from taking "|" for a pipe.
"%~dp0korvane.exe" "%in%|%out%|4721" 2> "%log%"
set "size="
for %%F in ("%log%") do set "size=%%~zF"
if "%size%"=="0" goto ok
type "%log%"
echo PROBLEMS: Korvane reported the problems above; they are in "%log%".
set "result=1"
goto end
:ok
echo OK: the .pid files of "%in%" are converted into "%out%".
set "result=0"
goto end
:usage
echo Usage: convert.bat INFOLDER [OUTFOLDER], or drop a folder onto convert.bat.
set "result=2"
:end
rem Given one folder, as when a folder is dropped onto this file, or none, as
rem when it is double-clicked, the window would close before the last line
rem could be read: then it waits for a key. Given two, it does not.
if "%~2"=="" pause
exit /b %result%
