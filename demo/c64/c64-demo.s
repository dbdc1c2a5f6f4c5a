; Morvane's Commodore 64 demo: an Ultimax cartridge, so it needs no
; firmware. The machine starts at its own reset vector at $E000-$FFFF and
; works in the RAM that Ultimax mode leaves ($0000-$0FFF).
;
; - Raster interrupts every 8 lines paint colour bands into the border; a
;   white band moves with the joystick in controller port 1 (up and down),
;   fire turns the rainbow's direction round.
; - On lines 200-205 the border changes every few cycles: vertical stripes.
; - A CIA 1 timer interrupt (50 a second) plays a three-voice tune on the
;   SID: a pulse melody, a sawtooth bass and a triangle arpeggio.
; - A frame counter runs at $0002-$0003; RESTORE (an NMI) freezes and
;   thaws the rainbow and counts itself at $0009.
;
; Built with ca65 / ld65 and crt.cfg, which lay out the ".crt" header and
; the CHIP packet in front of the 8 KB ROM.

VIC_CTRL1   = $D011
VIC_RASTER  = $D012
VIC_IRQFLAG = $D019
VIC_IRQMASK = $D01A
VIC_BORDER  = $D020
VIC_BG0     = $D021
SID_V1      = $D400         ; voice n at SID_V1 + 7 n
SID_VOLUME  = $D418
CIA1_PRA    = $DC00
CIA1_DDRA   = $DC02
CIA1_TALO   = $DC04
CIA1_TAHI   = $DC05
CIA1_ICR    = $DC0D
CIA1_CRA    = $DC0E
CIA2_ICR    = $DD0D

TIMER_LATCH = 19704         ; 50 interrupts a second
STEP_TICKS  = 6             ; timer interrupts per note
GATE_TICKS  = 4             ; the gate is released after this many
BAND_ROWS   = 39            ; rows of 8 lines in a frame of 312
STRIPE_ROW  = 25            ; line 200

.segment "ZEROPAGE"
frames:     .res 2          ; $0002: VIC frames since the start
ticks:      .res 1          ; timer interrupts within the note
step:       .res 1          ; position in the tune
row:        .res 1          ; the band whose raster interrupt comes next
band:       .res 1          ; the joystick's band
hue:        .res 1          ; rainbow offset
nmis:       .res 1          ; $0009: RESTORE presses
frozen:     .res 1          ; non-zero: the rainbow stands still
direction:  .res 1          ; 1 or $FF
fire_was:   .res 1          ; the fire button at the previous frame

.segment "CRTHEADER"
        .byte "C64 CARTRIDGE   "
        .byte $00, $00, $00, $40        ; header length
        .byte $01, $00                  ; version 1.0
        .byte $00, $00                  ; hardware type 0: a plain cartridge
        .byte $01                       ; EXROM inactive
        .byte $00                       ; GAME active: Ultimax
        .res 6, $00
        .byte "MORVANE DEMO"
        .res 32 - 12, $00

.segment "CHIPHEADER"
        .byte "CHIP"
        .byte $00, $00, $20, $10        ; packet length: 16 + 8192
        .byte $00, $00                  ; ROM
        .byte $00, $00                  ; bank 0
        .byte $E0, $00                  ; load address $E000
        .byte $20, $00                  ; 8192 bytes

.segment "CODE"

reset:
        sei
        cld
        ldx #$FF
        txs
        lda #0
        ldx #2
@clear: sta $00,x
        inx
        bne @clear
        lda #1
        sta direction
        lda #12
        sta band

        ; SID: silent registers, volume 15, the three voices' envelopes.
        ldx #$18
        lda #0
@sid:   sta SID_V1,x
        dex
        bpl @sid
        lda #$0F
        sta SID_VOLUME
        lda #$09                        ; attack 0, decay 9
        sta SID_V1 + 5
        sta SID_V1 + 7 + 5
        sta SID_V1 + 14 + 5
        lda #$A6                        ; sustain 10, release 6
        sta SID_V1 + 6
        sta SID_V1 + 7 + 6
        lda #$56
        sta SID_V1 + 14 + 6
        lda #$00                        ; pulse width $800
        sta SID_V1 + 2
        lda #$08
        sta SID_V1 + 3

        ; VIC-II: black screen, the first raster interrupt at line 0.
        lda #0
        sta VIC_BORDER
        sta VIC_BG0
        sta row
        lda #$1B
        sta VIC_CTRL1
        lda #0
        sta VIC_RASTER
        lda #$0F
        sta VIC_IRQFLAG
        lda #$01
        sta VIC_IRQMASK

        ; CIA 1 timer A: continuous, interrupting; nothing else interrupts.
        lda #$7F
        sta CIA1_ICR
        sta CIA2_ICR
        lda CIA1_ICR
        lda CIA2_ICR
        lda #0
        sta CIA1_DDRA                   ; port A reads the joystick
        lda #<TIMER_LATCH
        sta CIA1_TALO
        lda #>TIMER_LATCH
        sta CIA1_TAHI
        lda #$81
        sta CIA1_ICR
        lda #$11                        ; start, load the latch
        sta CIA1_CRA
        cli
idle:   jmp idle

; ---- interrupts ----

irq:
        pha
        txa
        pha
        tya
        pha
        lda VIC_IRQFLAG
        and #$01
        beq @timer
        sta VIC_IRQFLAG                 ; acknowledge the raster interrupt
        jsr raster
@timer: lda CIA1_ICR                    ; reading acknowledges
        and #$01
        beq @done
        jsr music
@done:  pla
        tay
        pla
        tax
        pla
        rti

nmi:
        pha
        inc nmis
        lda frozen
        eor #$FF
        sta frozen
        pla
        rti

; One band: its colour into the border, then the next band's line into the
; raster compare (bit 8 in $D011 for the lines from 256 on).
raster:
        ldx row
        bne @colour
        jsr frame
        ldx row
@colour:
        cpx band
        bne @rainbow
        lda #1
        bne @paint
@rainbow:
        txa
        clc
        adc hue
        and #$0F
        tay
        lda rainbow,y
@paint: sta VIC_BORDER
        inx
        cpx #BAND_ROWS
        bcc @next
        ldx #0
@next:  stx row
        txa
        asl
        asl
        asl
        sta VIC_RASTER
        lda #$1B
        cpx #32                         ; rows 32-38 start at lines 256-304
        bcc @low
        ora #$80
@low:   sta VIC_CTRL1
        cpx #STRIPE_ROW + 1
        bne @end
        ; Stripes: a new border colour every 9 cycles for about six lines.
        ldy #44
        ldx hue
@stripe:
        stx VIC_BORDER
        inx
        dey
        bne @stripe
@end:   rts

; Once a frame, at line 0: the counter, the joystick, the rainbow.
frame:
        inc frames
        bne @joy
        inc frames + 1
@joy:   lda CIA1_PRA
        eor #$FF                        ; 1 = pressed
        tax
        and #$10
        tay
        eor fire_was
        beq @move
        sty fire_was
        tya
        beq @move
        lda direction                   ; fire pressed: turn round
        eor #$FE
        sta direction
@move:  lda frames
        and #$03
        bne @hue
        txa
        and #$01
        beq @down
        lda band
        beq @down
        dec band
@down:  txa
        and #$02
        beq @hue
        lda band
        cmp #BAND_ROWS - 1
        bcs @hue
        inc band
@hue:   lda frozen
        bne @end
        lda frames
        and #$03
        bne @end
        lda hue
        clc
        adc direction
        sta hue
@end:   rts

; The tune: a note every STEP_TICKS timer interrupts on each voice, its gate
; released after GATE_TICKS.
music:
        ldx ticks
        bne @release
        ldy step
        lda tune1,y
        ldx #0
        jsr play
        lda tune2,y
        ldx #7
        jsr play
        lda tune3,y
        ldx #14
        jsr play
        ldx ticks
@release:
        cpx #GATE_TICKS
        bne @count
        lda #$40
        sta SID_V1 + 4
        lda #$20
        sta SID_V1 + 7 + 4
        lda #$10
        sta SID_V1 + 14 + 4
@count: inx
        cpx #STEP_TICKS
        bcc @keep
        ldx #0
        lda step
        clc
        adc #1
        and #$1F
        sta step
@keep:  stx ticks
        rts

; Note A (0: rest) on the voice at SID_V1 + X, gate on.
play:
        sty $FF                         ; keep Y
        tay
        beq @rest
        lda note_lo - 1,y
        sta SID_V1,x
        lda note_hi - 1,y
        sta SID_V1 + 1,x
        lda waveform,x
        ora #$01
        sta SID_V1 + 4,x
@rest:  ldy $FF
        rts

.segment "RODATA"

rainbow: .byte 6, 14, 3, 13, 7, 8, 10, 2, 4, 2, 10, 8, 7, 13, 3, 14

; The waveform of each voice, at its register offset.
waveform: .byte $40, 0, 0, 0, 0, 0, 0, $20, 0, 0, 0, 0, 0, 0, $10

note_lo: .byte $5A, $9C, $E2, $2C, $7B, $CF, $27, $85, $E8, $51, $C0, $36, $B4, $38, $C4, $59, $F6, $9D, $4E, $09, $D0, $A2, $81, $6D, $67, $70, $89, $B2, $ED, $3B, $9C, $13, $A0, $44, $02, $DA, $CE, $E0, $11, $64, $DA, $75, $39, $26, $40, $89, $04, $B4
note_hi: .byte $04, $04, $04, $05, $05, $05, $06, $06, $06, $07, $07, $08, $08, $09, $09, $0A, $0A, $0B, $0C, $0D, $0D, $0E, $0F, $10, $11, $12, $13, $14, $15, $17, $18, $1A, $1B, $1D, $1F, $20, $22, $24, $27, $29, $2B, $2E, $31, $34, $37, $3A, $3E, $41
tune1: .byte 25, 29, 32, 29, 30, 34, 37, 34, 32, 36, 39, 36, 37, 32, 29, 25, 34, 37, 41, 37, 30, 34, 37, 34, 32, 36, 39, 32, 37, 0, 37, 0
tune2: .byte 1, 1, 1, 1, 1, 1, 1, 1, 8, 8, 8, 8, 13, 13, 13, 13, 10, 10, 10, 10, 6, 6, 6, 6, 8, 8, 8, 8, 1, 1, 1, 1
tune3: .byte 37, 41, 44, 41, 37, 41, 44, 41, 37, 41, 44, 41, 37, 41, 44, 41, 37, 41, 44, 41, 37, 41, 44, 41, 37, 41, 44, 41, 37, 41, 44, 41

.segment "VECTORS"
        .word nmi, reset, irq
