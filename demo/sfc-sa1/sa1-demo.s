; Morvane's SA-1 test cartridge. Both processors run from this one image:
; the S-CPU sets up the screen, starts the SA-1 at SA1Main and prints what
; the SA-1 reports; the SA-1 runs seven checks of its own units and reports
; each through SCNT: the message nibble is the check's number (1-7), with
; bit 3 set when the check failed, and bit 7 raises the S-CPU's IRQ. The
; S-CPU's IRQ handler takes the message, clears the request (SIC) and
; acknowledges it by writing the check's number into CCNT's message bits,
; which the SA-1 waits for before it goes on.
;
; Checks: 1 multiply, 2 divide (with -32768 / -1), 3 the 40-bit sum, 4 the
; bit reader, 5 a DMA from ROM into I-RAM, 6 the bitmap views of BW-RAM,
; 7 a type-2 character conversion.
;
; Screen: the BG1 tile map at VRAM word $7C00, one ASCII code in the low
; byte of each word (the font's tiles stand at the tile number of their
; character). Row 1 the title, rows 4-10 the checks, each "PASS" or "FAIL"
; from column 14. The S-CPU then ends in a branch to itself; the SA-1 in a
; loop of its own.
;
; Header: map mode $23 (SA-1), cartridge type $35 (SA-1 with battery-backed
; BW-RAM), 32 KB of ROM, 32 KB of BW-RAM. Build with ca65/ld65 (see
; demo/CMakeLists.txt).

.p816
.smart

INIDISP  = $2100
BGMODE   = $2105
BG1SC    = $2107
BG12NBA  = $210B
VMAIN    = $2115
VMADDL   = $2116
VMDATAL  = $2118
VMDATAH  = $2119
CGADD    = $2121
CGDATA   = $2122
TM       = $212C

; SA-1 registers written by the S-CPU.
CCNT     = $2200
SIE      = $2201
SIC      = $2202
CRV      = $2203
; written by the SA-1.
SCNT     = $2209
CIC      = $220B
BMAP     = $2225
CIWP     = $222A
DCNT     = $2230
CDMA     = $2231
SDA      = $2232
DDA      = $2235
DTC      = $2238
BBF      = $223F
BRF      = $2240
MCNT     = $2250
MA       = $2251
MB       = $2253
VBD      = $2258
VDA      = $2259
; read.
SFR      = $2300
CFR      = $2301
MR       = $2306
OF       = $230B
VDP      = $230C

; S-CPU work RAM.
RECEIVED = $0000        ; messages taken by the IRQ handler
PRINTED  = $0002        ; lines printed
QUEUE    = $0010        ; the messages, one byte each
TEXT     = $0004        ; pointer to the text being printed

.segment "CODE"

; ---------------------------------------------------------------- S-CPU

.a8
.i16
Reset:
        sei
        clc
        xce
        rep #$30
        sep #$20
        ldx #$1FFF
        txs
        ldx #$0000
        phx
        pld
        phk
        plb
        lda #$80
        sta INIDISP             ; forced blank while we fill video memory
        stz BGMODE
        lda #$7C
        sta BG1SC               ; tile map at word $7C00
        stz BG12NBA             ; characters at word 0
        lda #$01
        sta TM
        stz RECEIVED
        stz PRINTED

        ; Palette: 0 dark blue, 1 white.
        stz CGADD
        lda #$00
        sta CGDATA
        lda #$28
        sta CGDATA
        lda #$FF
        sta CGDATA
        lda #$7F
        sta CGDATA

        ; The tile map full of spaces.
        lda #$80
        sta VMAIN
        ldx #$7C00
        stx VMADDL
        ldx #$0400
@clear: lda #' '
        sta VMDATAL
        stz VMDATAH
        dex
        bne @clear

        ; The font: each glyph into the tile of its character.
        ldx #$0000
@glyph: lda Font,x
        beq @fontDone
        rep #$20
        and #$00FF
        asl
        asl
        asl
        sta VMADDL
        sep #$20
        inx
        ldy #$0008
@row:   lda Font,x
        sta VMDATAL
        stz VMDATAH
        inx
        dey
        bne @row
        bra @glyph
@fontDone:

        ldx #$7C22
        ldy #Title
        jsr Print

        ; Start the SA-1 at SA1Main with its IRQ to us enabled.
        ldx #SA1Main
        stx CRV
        lda #$80
        sta SIE
        stz CCNT                ; bit 5 clear: the SA-1 runs
        cli

        ; Waits with interrupts masked, so a report that comes between the
        ; test and WAI still ends the wait; the handler runs once they are
        ; unmasked.
Wait:   sei
        lda PRINTED
        cmp RECEIVED
        bne @print
        wai
        cli
        bra Wait
@print: cli
        jsr PrintResult
        inc PRINTED
        lda PRINTED
        cmp #7
        bne Wait

        lda #$0F
        sta INIDISP
Done:   bra Done

; Prints the line of the message QUEUE[PRINTED]: the check's name and
; PASS or FAIL.
.proc PrintResult
        rep #$30
        lda PRINTED
        and #$00FF
        tax
        lda QUEUE,x
        and #$0007
        pha
        asl
        tax
        lda Names-2,x
        tay
        pla
        asl
        asl
        asl
        asl
        asl
        clc
        adc #$7C62              ; row 3 + check, column 2
        pha
        tax
        sep #$20
        jsr Print
        rep #$20
        pla
        clc
        adc #12
        tax
        sep #$20
        ldy #Pass
        phx
        rep #$20
        lda PRINTED
        and #$00FF
        tax
        sep #$20
        lda QUEUE,x
        plx
        and #$08
        beq @print
        ldy #Fail
@print: jmp Print
.endproc

; Prints the zero-ended text at Y (bank 0) from tile-map word X.
.proc Print
        stx VMADDL
@next:  lda $0000,y
        beq @end
        sta VMDATAL
        stz VMDATAH
        iny
        bra @next
@end:   rts
.endproc

; The SA-1's report: the message into the queue, the request cleared, the
; check's number back to the SA-1 as the acknowledgement.
IRQ:
        rep #$30
        pha
        phx
        sep #$20
        lda SFR
        and #$0F
        pha
        rep #$20
        lda RECEIVED
        and #$00FF
        tax
        sep #$20
        pla
        sta QUEUE,x
        and #$07
        inc RECEIVED
        pha
        lda #$80
        sta SIC
        pla
        sta CCNT                ; bit 5 stays clear
        rep #$30
        plx
        pla
        rti

Unused:
        rti

; ---------------------------------------------------------------- SA-1

.a8
.i16
SA1Main:
        sei
        clc
        xce
        rep #$30
        sep #$20
        lda #$FF
        sta CIWP                ; the SA-1 may write all of I-RAM
        ldx #$07FF
        txs                     ; stack and direct page in I-RAM
        ldx #$0000
        phx
        pld
        phk
        plb

        ; 1: multiply, $1234 x -2 = $FFFFDB98.
        stz MCNT
        ldx #$1234
        stx MA
        ldx #$FFFE
        stx MB
        ldx MR
        cpx #$DB98
        bne @f1
        ldx MR+2
        cpx #$FFFF
        bne @f1
        lda #1
        bra @r1
@f1:    lda #1 | 8
@r1:    jsr Report

        ; 2: divide, 100 / -7 = -14 remainder 2, and -32768 / -1 = $8000
        ; remainder 0.
        lda #$01
        sta MCNT
        ldx #100
        stx MA
        ldx #$FFF9
        stx MB
        ldx MR
        cpx #$FFF2
        bne @f2
        ldx MR+2
        cpx #2
        bne @f2
        ldx #$8000
        stx MA
        ldx #$FFFF
        stx MB
        ldx MR
        cpx #$8000
        bne @f2
        ldx MR+2
        bne @f2
        lda #2
        bra @r2
@f2:    lda #2 | 8
@r2:    jsr Report

        ; 3: five sums of $4000 x $4000 give $0050000000, no overflow.
        lda #$02
        sta MCNT                ; clears the result
        ldy #5
@sum:   ldx #$4000
        stx MA
        stx MB
        dey
        bne @sum
        ldx MR
        bne @f3
        ldx MR+2
        cpx #$5000
        bne @f3
        lda MR+4
        bne @f3
        lda OF
        bne @f3
        lda #3
        bra @r3
@f3:    lda #3 | 8
@r3:    jsr Report

        ; 4: the bit reader over BitData with a step of 4 from position 4:
        ; $5432, $6543, $7654, then VDA moves on by 2: $8765.
        ldx #BitData
        stx VDA
        stz VDA+2
        lda #$84
        sta VBD
        ldy #$0000
@bits:  rep #$20
        lda VDP                 ; $230C, then $230D, which moves on
        cmp BitWant,y
        sep #$20
        bne @f4
        iny
        iny
        cpy #8
        bne @bits
        lda #4
        bra @r4
@f4:    lda #4 | 8
@r4:    jsr Report

        ; 5: a DMA of 16 bytes from DmaData into I-RAM $0100.
        lda #$80
        sta DCNT                ; source ROM, destination I-RAM
        ldx #DmaData
        stx SDA
        stz SDA+2
        ldx #16
        stx DTC
        stz DDA+2
        stz DDA
        lda #$01
        sta DDA+1               ; the middle byte starts it
        ldx #$0000
@dma:   lda $0100,x
        cmp DmaData,x
        bne @f5
        inx
        cpx #16
        bne @dma
        lda CFR
        and #$20                ; the end of the DMA is flagged
        beq @f5
        lda #$20
        sta CIC
        lda #5
        bra @r5
@f5:    lda #5 | 8
@r5:    jsr Report

        ; 6: the bitmap views. 4 bits: $05 and $0A at pixels 0 and 1 make
        ; byte $A5; 2 bits: 1, 2, 3, 0 at pixels 4-7 make byte 1 $39, and
        ; pixel 5 reads back 2; the $6000 window with BMAP $80 shows pixel
        ; 0 (1).
        stz BBF
        lda #$05
        sta $600000
        lda #$0A
        sta $600001
        lda $400000
        cmp #$A5
        bne @f6
        lda #$80
        sta BBF
        lda #1
        sta $600004
        lda #2
        sta $600005
        lda #3
        sta $600006
        lda #0
        sta $600007
        lda $400001
        cmp #$39
        bne @f6
        lda $600005
        cmp #2
        bne @f6
        lda #$80
        sta BMAP
        lda $6000
        cmp #1
        bne @f6
        stz BMAP
        stz BBF
        lda #6
        bra @r6
@f6:    lda #6 | 8
@r6:    jsr Report

        ; 7: type-2 conversion, 4 bits per pixel, into I-RAM $0200: rows r
        ; of pixels (3r + 5i) and 15, then a ninth row that goes to the
        ; other buffer at $0220.
        lda #$01
        sta CDMA
        lda #$A0
        sta DCNT                ; before DDA: its middle byte starts nothing now
        ldx #$0200
        stx DDA
        lda #$00                ; 3r, kept on the stack
        ldy #9
@convRow:
        pha
        ldx #$0000
@convPixel:
        and #$0F
        sta BRF,x
        clc
        adc #5
        inx
        cpx #8
        bne @convPixel
        pla
        clc
        adc #3
        dey
        bne @convRow
        stz DCNT
        ldx #$0000
@conv:  lda $0200,x
        cmp ConvWant,x
        bne @f7
        inx
        cpx #32
        bne @conv
        lda $0220
        cmp #$55
        bne @f7
        lda $0221
        cmp #$33
        bne @f7
        lda $0230
        cmp #$5A
        bne @f7
        lda $0231
        cmp #$C9
        bne @f7
        lda #7
        bra @r7
@f7:    lda #7 | 8
@r7:    jsr Report

SA1Idle:
        inx
        bra SA1Idle

; Sends the message in A and waits until the S-CPU has taken it.
.proc Report
        pha
        ora #$80
        sta SCNT
        pla
        and #$07
        sta $00                 ; direct page: I-RAM $0000
@wait:  lda CFR
        and #$0F
        cmp $00
        bne @wait
        rts
.endproc

SA1Unused:
        rti

.segment "RODATA"

Title:  .byte "SA-1 TEST", 0
Pass:   .byte "PASS", 0
Fail:   .byte "FAIL", 0
Names:  .word NameMul, NameDiv, NameSum, NameBits, NameDMA, NameBitmap, NameConv
NameMul:    .byte "MULTIPLY", 0
NameDiv:    .byte "DIVIDE", 0
NameSum:    .byte "SUM", 0
NameBits:   .byte "BIT READER", 0
NameDMA:    .byte "DMA", 0
NameBitmap: .byte "BITMAP", 0
NameConv:   .byte "CONVERSION", 0

BitData:  .byte $21, $43, $65, $87, $A9, $CB, $ED, $0F
BitWant:  .word $5432, $6543, $7654, $8765
DmaData:  .byte $00, $11, $22, $33, $44, $55, $66, $77, $88, $99, $AA, $BB, $CC, $DD, $EE, $FF

; The first character of the conversion: planes 0-1 of rows 0-7, then
; planes 2-3.
ConvWant:
        .byte $55, $33, $AA, $99, $55, $CC, $AA, $66, $55, $33, $AA, $99, $55, $CC, $AA, $66
        .byte $5A, $36, $2D, $64, $96, $4D, $4B, $D9, $A5, $93, $D2, $B6, $69, $24, $B4, $6D

; 5 x 7 glyphs: the character, then its 8 rows (bit 7 leftmost).
Font:
        .byte '-', $00, $00, $00, $7C, $00, $00, $00, $00
        .byte '1', $10, $30, $10, $10, $10, $10, $38, $00
        .byte 'A', $38, $44, $44, $7C, $44, $44, $44, $00
        .byte 'B', $78, $44, $44, $78, $44, $44, $78, $00
        .byte 'C', $38, $44, $40, $40, $40, $44, $38, $00
        .byte 'D', $78, $44, $44, $44, $44, $44, $78, $00
        .byte 'E', $7C, $40, $40, $78, $40, $40, $7C, $00
        .byte 'F', $7C, $40, $40, $78, $40, $40, $40, $00
        .byte 'I', $38, $10, $10, $10, $10, $10, $38, $00
        .byte 'L', $40, $40, $40, $40, $40, $40, $7C, $00
        .byte 'M', $44, $6C, $54, $54, $44, $44, $44, $00
        .byte 'N', $44, $64, $54, $4C, $44, $44, $44, $00
        .byte 'O', $38, $44, $44, $44, $44, $44, $38, $00
        .byte 'P', $78, $44, $44, $78, $40, $40, $40, $00
        .byte 'R', $78, $44, $44, $78, $50, $48, $44, $00
        .byte 'S', $3C, $40, $40, $38, $04, $04, $78, $00
        .byte 'T', $7C, $10, $10, $10, $10, $10, $10, $00
        .byte 'U', $44, $44, $44, $44, $44, $44, $38, $00
        .byte 'V', $44, $44, $44, $44, $44, $28, $10, $00
        .byte 'Y', $44, $44, $28, $10, $10, $10, $10, $00
        .byte 0

.segment "HEADER"
        .byte "MV"                      ; $FFB0 maker code
        .byte "SA1T"                    ; $FFB2 game code
        .byte 0, 0, 0, 0, 0, 0, 0       ; $FFB6
        .byte 0, 0, 0                   ; $FFBD-$FFBF
        .byte "MORVANE SA-1 TEST    "   ; $FFC0 title, 21 characters
        .byte $23                       ; map mode: SA-1
        .byte $35                       ; SA-1, BW-RAM, battery
        .byte $05                       ; 32 KB of ROM
        .byte $05                       ; 32 KB of BW-RAM
        .byte $01                       ; North America
        .byte $33                       ; extended header
        .byte $00                       ; version
        .word $FFFF, $0000              ; complement, checksum

.segment "VECTORS"
        ; Native: COP, BRK, ABORT, NMI, -, IRQ. The SA-1 reads its NMI,
        ; reset and IRQ vectors from CNV, CRV and CIV instead.
        .word 0, 0
        .word Unused, Unused, Unused, Unused, 0, IRQ
        ; Emulation: COP, -, ABORT, NMI, RESET, IRQ/BRK.
        .word 0, 0
        .word Unused, 0, Unused, Unused, Reset, Unused
