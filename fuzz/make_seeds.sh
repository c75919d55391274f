#!/usr/bin/env bash
# Writes the seed corpora in fuzz/corpus/ from readable descriptions: what the
# simulated modules answer, the commands the tool sends, settings files as the
# program saves them. Run it after changing an input layout, and check in what
# it writes. Each target's layout is described at the top of its source.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/corpus"

# A record: one length byte, then the bytes (printf %b escapes).
rec() {
  local n
  n=$(printf '%b' "$1" | wc -c)
  printf "\\x$(printf %02x "$n")"
  printf '%b' "$1"
}
# Records arriving at times: gap byte (5 ms each) before each record.
piece() {
  printf "\\x$(printf %02x "$1")"
  rec "$2"
}
byte() { printf "\\x$(printf %02x "$1")"; }

seed() {  # seed TARGET NAME, the bytes on standard input
  mkdir -p "$1"
  cat >"$1/$2"
}

# ---- framing: mode byte, two cut-seed bytes, the bytes that arrive --------
rm -rf framing
frame() { { byte "$2"; byte "$3"; byte "$4"; printf '%b' "$5"; } | seed framing "$1"; }
frame crlf-name-query 0 1 0 '+NAME:QM-31D\r\nOK\r\n'
frame crlf-version-cut-small 0 7 0 '\r\n+VERSION:QM31D-V2.3\r\nOK\r\n'
mbind='+MBIND1:1234:56:abcdef\r\n'
for n in 2 3 4 5; do mbind+="+MBIND$n:0000:00:000000\r\n"; done
frame crlf-mbind-lines 0 3 1 "${mbind}OK\r\n"
frame crlf-link-info 0 9 0 '+LSC:1,0,0,0,0\r\nOK\r\n'
frame crlf-stray-line-ends 0 2 0 'ERROR\r\n\r\n\n\rOK\r\n\r\n'
frame crlf-noise-past-limit 0 5 0 "$(printf 'x%.0s' $(seq 520))OK\\r\\n"
frame crlf-zero-inside 0 4 0 '+NAME:A\0B\r\nOK\r\n'
frame bare-name-ack 1 1 0 'OKsetname'
frame bare-pin-query 1 2 0 '+PIN:0386'
frame bare-short-waits 1 6 0 'OK+RESET'
frame bare-baud-ack 1 3 0 'OK9600'
frame bare-line-end-kept 1 1 0 'OK\r\n'
frame crlf-to-bare-after-first-reply 4 1 0 'AB\r\nCDEF\r\n+NAME:x\r\n'
frame bare-changing-between-polls 3 8 0 '+NAME:QM-32DOKsetPIN\r\nOK\r\n+ROLE:M'

# ---- parse_reply: model, read step, write step, one record per reply ------
# Models by selector item: 0 QM-31D, 1 QM-32D, 2 QM-31, 3 QM-32, 4 RZT-70,
# 5 VX-15, 6 VX-60. A step of 255 is idle.
rm -rf parse_reply
replies() {  # NAME MODEL READ WRITE REPLY...
  local name=$1 model=$2 read=$3 write=$4
  shift 4
  { byte "$model"; byte "$read"; byte "$write"; for r in "$@"; do rec "$r"; done; } | seed parse_reply "$name"
}
replies qm31d-read-all 0 1 255 '+NAME:QM-31D' 'OK' '+ADDR:1234:56:a31d00' 'OK' '+VERSION:QM31D-V2.3' 'OK' \
  '+PSWD:0386' '+ROLE:0' '+CLASS:1F00' '+IAC:9E8B33' '+CMODE:1' '+BIND:0000:00:000000' '+INQM:2,1,30' \
  '+STATE:0' '+LED:1' '+UART:9600,0,0' '+LESADVUUID:FFE0' '+LEMWUUID:FFE1'
replies qm31d-write-all 0 255 1 'OK' 'OK' 'OK' 'ERROR' 'OK' 'OK' 'OK' 'OK' 'OK' 'OK'
replies qm32d-read-all 1 1 255 '+NAME:QM-32D' '+ADDR:1234:56:a32d00' 'QM32D-V1.4' '+PIN:0386' '+ROLE:S' \
  '+BAUD:4' '+LED:1' '+LESADVUUID:FFE0' '+LESSERUUID:FFE0'
replies qm32d-write-all 1 255 1 'OKsetname' 'OKsetPIN' 'OK+ROLE' 'OKsetLED' 'OK None' 'OKsetLESADVUUID' \
  'OKsetLEMWUUID' 'OK9600' 'OK+RESET'
replies qm32-write-all 3 255 1 'OKsetname' 'OKsetPIN' 'OK+ROLE' 'OK Even' 'OKsetLED' 'OK115200' 'NOT SUPPORT'
replies qm31-uart-and-modes 2 5 255 '+ROLE:1' '+CMODE:2' '+UART:115200,1,2' '+UART:9600' '+UART:,' '+LED:x'
replies rzt70-roles 4 255 255 '+ROLE:B' '+ROLE:A' '+LED:0' '+STATE:1' '+NAME:'
replies vx15-multi-bind 5 8 255 '+MBIND1:1234:56:abcdef' '+MBIND5:0000:00:000000' '+ROLE:9' '+LSC:1,0,0,0,0'
replies vx60-pio-slots 6 255 255 '+HIDKEY1:AT+KEY=1' '+HIDKEY7:' '+NAME:\xc0\xb6\xd1\xc0'
replies version-without-keyword 4 3 255 'RZT70-V3.1'
replies zero-and-control-bytes 0 1 255 '+NAME:ab\x00cd\x1b\x01' '\x00\x00OK' '+PSWD:12\x0034' '\xb2\xe2\x00\xca\xd4\x7f'
{ byte 0; byte 1; byte 255; printf '\xff+NAME:'; printf 'N%.0s' $(seq 120); } | seed parse_reply crlf-long-name

# ---- hex_text: the console memo's text ------------------------------------
rm -rf hex_text
printf '41 54 0D 0A' | seed hex_text spaced-pairs
printf '41542B4E414D453F0D0A' | seed hex_text packed-pairs
printf '41 54 2B 52 45 53 45 54 0D 0A ' | seed hex_text trailing-space
printf 'CC AA 0E 01 03 00 05 00 FB FF 00 00 CC BB' | seed hex_text hid-mouse-frame
printf '4 1 54 ab cd' | seed hex_text lone-digits
printf '41 5G 42' | seed hex_text stops-at-non-digit
printf '41\r\n42' | seed hex_text line-break

# ---- settings: the settings file ------------------------------------------
rm -rf settings
header='# Tarnwick settings: name=i:integer or name=s:string (\xHH escapes)'
# As the program saves it after a first start.
first_start="$header
ComboBoxUartPort=i:0
ComboBoxBaudrate=i:2
ComboBoxModelNo=i:-1
ComboBoxMouseMultiple=i:1
RadioButtonLanguageEnglish=i:1
RadioButtonLanguageChinese=i:0
CheckBoxCommandHex=i:0
MemoCommand=s:
MemoHidKeyboard=s:123456789
EditBleSlaveAdvUUID=s:
EditBleSlaveServiceUUID=s:
EditBleSlaveDataNotifyUUID=s:
EditBleSlaveDataWriteUUID=s:
EditBleMasterScanUUID=s:
EditBleMasterServiceUUID=s:
EditBleMasterDataNotifyUUID=s:
EditBleMasterDataWriteUUID=s:
EditMBindAddress1=s:
EditMBindAddress2=s:
EditMBindAddress3=s:
EditMBindAddress4=s:
EditMBindAddress5=s:
MemoMultiSppSendData=s:
ComboBoxMultiSppSendDataChannel=i:0"
printf '%s\n' "$first_start" | seed settings first-start
# Chinese captions, VX-60, GBK text, escapes.
printf '%s\n' "$header" 'ComboBoxUartPort=i:1' 'ComboBoxBaudrate=i:6' 'ComboBoxModelNo=i:6' \
  'ComboBoxMouseMultiple=i:1' 'RadioButtonLanguageEnglish=i:0' 'RadioButtonLanguageChinese=i:1' \
  'CheckBoxCommandHex=i:1' 'MemoCommand=s:AT+NAME=\xC0\xB6\xD1\xC0\x0D\x0A' 'MemoHidKeyboard=s:Hello\x5CWorld' \
  'EditBleSlaveAdvUUID=s:FFE0' 'EditBleSlaveServiceUUID=s:FFE0' 'EditBleSlaveDataNotifyUUID=s:FFE1' \
  'EditBleSlaveDataWriteUUID=s:FFE1' 'EditBleMasterScanUUID=s:FFE0' 'EditBleMasterServiceUUID=s:FFE0' \
  'EditBleMasterDataNotifyUUID=s:FFE1' 'EditBleMasterDataWriteUUID=s:FFE1' 'EditMBindAddress1=s:1234:56:abcdef' \
  'EditMBindAddress2=s:' 'EditMBindAddress3=s:' 'EditMBindAddress4=s:' 'EditMBindAddress5=s:' \
  'MemoMultiSppSendData=s:01 02' 'ComboBoxMultiSppSendDataChannel=i:3' | seed settings chinese-vx60
printf '%s\n' "$first_start" | sed 's/^ComboBoxBaudrate=i:2$/ComboBoxBaudrate=s:9600/' |
  seed settings string-for-integer
printf '%s\n' "$first_start" | sed 's/^MemoCommand=s:$/MemoCommand=s:AT\\x0/' | seed settings broken-escape
printf '%s\n' "$first_start" | sed 's/$/\r/' | seed settings crlf-line-ends
printf '%s\n' "$first_start" | head -n 5 | seed settings cut-short
printf '%s\n' "$first_start" | sed -e 's/^ComboBoxModelNo=i:-1$/ComboBoxModelNo=i:99/' \
  -e 's/^ComboBoxUartPort=i:0$/ComboBoxUartPort=i:-2147483648/' \
  -e 's/^ComboBoxMouseMultiple=i:1$/ComboBoxMouseMultiple=i:2147483648/' | seed settings integers-out-of-range
printf '%s\n' "$first_start" | sed -e 's/^MemoCommand=s:$/MemoCommand=x:1\nMemoCommand=s:AT\\x0D\\x0A/' \
  -e 's/^EditMBindAddress1=s:$/=s:nameless\nEditMBindAddress1/' | seed settings odd-lines

# ---- sim_command: model, then pieces (gap byte, record) -------------------
# Models as in the simulator's table: 0 QM-31D, 1 QM-32D, 2 QM-31, 3 QM-32,
# 4 RZT-70, 5 VX-15, 6 VX-60. A gap byte is 5 ms; the bare dialect's pause
# is 30 ms, a reset's silence 200 ms, a HID frame's stall 1000 ms.
rm -rf sim_command
{
  byte 0
  piece 0 'AT\r\n'
  piece 2 'AT+NAME?\r\n'
  piece 2 'AT+NAME=Tarnwick\r\n'
  piece 2 'AT+UART=115200,0,0\r\n'
  piece 2 'AT+BIND=1234,56,abcdef\r\n'
  piece 2 'AT+INQM=1,9,48\r\n'
  piece 2 'AT+RESET\r\n'
  piece 2 'AT\r\n'
  piece 50 'AT+VERSION?\r\n'
} | seed sim_command qm31d-settings-and-reset
{ byte 0; piece 0 'AT+NA'; piece 1 'ME?\r'; piece 1 '\nAT+PSWD=12'; piece 0 '34\r\nAT+ROLE?\r\n'; } |
  seed sim_command qm31d-commands-cut
{
  byte 1
  piece 0 'AT+NAME?'
  piece 8 'AT+NAMEBlue'
  piece 8 'AT+PIN1234'
  piece 8 'AT+BAUD8'
  piece 8 'AT+PE'
  piece 8 'AT+ROLE=M'
  piece 8 'AT+LED0'
  piece 8 'AT+LESADVUUID=FFE0'
  piece 8 'AT+RESET'
  piece 8 'AT'
  piece 50 'AT+VERSION'
} | seed sim_command qm32d-bare-commands
{ byte 1; piece 0 'AT+NA'; piece 2 'ME?'; piece 8 'AT+ADDR'; } | seed sim_command qm32d-cut-within-pause
{ byte 3; piece 0 'AT+BAUD?'; piece 7 'AT+BAUD4'; piece 6 'AT+PO'; piece 6 'AT+ROLE=E'; } |
  seed sim_command qm32-refusals-at-pause
{
  byte 4
  piece 0 '\xCC\xAA\x0E\x01\x03\x01\x05\x00\xFB\xFF\x00\x00\xCC\xBB'
  piece 1 '\xCC\xAA\x0F\x02\x01\x02\x00\x04\x00\x00\x00\x00\x00\xCC\xBB'
  piece 1 '\xCC\xAA\x09\x03\x02\xE9\x00\xCC\xBB'
  piece 1 '\xCC\xAA\x0B\x00hello\xCC\xBB'
  piece 1 'AT+ROLE=A\r\n'
  piece 1 '\xCC\xAA\x0E\x01'
  piece 255 'AT\r\n'
} | seed sim_command rzt70-hid-frames
{
  byte 5
  piece 0 'AT+MBIND1=1234,56,abcdef\r\n'
  piece 2 'AT+MBIND?\r\n'
  piece 2 'AT+LSC\r\n'
  piece 2 'SPP[1]=05,hello'
  piece 2 'DATA=03,a\r\n'
  piece 2 'AT+ROLE=9\r\n'
} | seed sim_command vx15-multi-spp
{
  byte 6
  piece 0 'AT+HIDKEY1=AT+KEY\r\n'
  piece 2 'AT+HIDKEY1?\r\n'
  piece 2 'AT+LESADVUUID=0000FFE0-0000-1000-8000-00805F9B34FB\r\n'
  piece 2 'AT+NAME=\xc0\xb6\xd1\xc0\r\n'
} | seed sim_command vx60-pio-and-uuid
