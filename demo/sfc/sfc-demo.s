; Morvane's Super Famicom demo. It clears work RAM with DMA through the
; work-RAM port, copies a table there and into video memory, shows that the
; port refuses a transfer whose source is work RAM, runs two HDMA channels
; (a colour gradient on the fixed colour, and a line log written into work
; RAM through the port), takes the NMI and a V-timer IRQ every frame, reads
; the pad through the automatic read and uses the multiplier and divider.
;
; The picture is split at line 112. Above: mode 1 with two layers, a
; chequered BG2 scrolling slowly under BG1's scattered diamonds scrolling
; twice as fast, four sprites that the pad's arrows move, and the
; fixed-colour gradient added to BG2 and the backdrop by colour math
; (halved). Below (an HDMA channel switches BGMODE): the mode 7 plane, a
; chequer of arrows that turns and zooms in and out, its matrix worked out
; every frame on the picture unit's multiplier from a sine table.
;
; Work RAM afterwards ($7E:xxxx):
;   $0000 frame counter (16 bit)     $0002 pad 1 this frame
;   $0004 pad 1 or'ed over frames    $0006 frame x 3 (multiplier)
;   $0008 IRQ counter                $000A main-loop passes
;   $000C 60000 / (frame low + 1)    $000E remainder
;   $0010 HVBJOY seen in the IRQ     $0011 line-100 IRQ flag seen ($4211)
;   $2000-$3FFF $A5 (DMA fill)       $4000-$40FF 0..255 (DMA copy)
;   $5000-$50C7 the HDMA line log    $6000 $5A (the port did not move)
;   $0012 sprite X (16 bit)          $0014 sprite Y (16 bit)
;   $0016 mode 7 zoom (24-56)        $0018 cos x zoom (M7A, M7D)
;   $001A sin x zoom (M7B, -M7C)
;
; LoROM, 32 KB. Build with ca65/ld65 (see demo/CMakeLists.txt).

.p816

INIDISP  = $2100
OBSEL    = $2101
OAMADDL  = $2102
OAMADDH  = $2103
OAMDATA  = $2104
BGMODE   = $2105
BG1SC    = $2107
BG2SC    = $2108
BG12NBA  = $210B
BG1HOFS  = $210D
BG1VOFS  = $210E
BG2HOFS  = $210F
VMAIN    = $2115
VMADDL   = $2116
VMDATAL  = $2118
VMDATAH  = $2119
M7SEL    = $211A
M7A      = $211B
M7B      = $211C
M7C      = $211D
M7D      = $211E
M7X      = $211F
M7Y      = $2120
CGADD    = $2121
CGDATA   = $2122
TM       = $212C
CGWSEL   = $2130
CGADSUB  = $2131
MPYM     = $2135
WMDATA   = $2180
WMADDL   = $2181
WMADDM   = $2182
WMADDH   = $2183
NMITIMEN = $4200
WRMPYA   = $4202
WRMPYB   = $4203
WRDIVL   = $4204
WRDIVB   = $4206
VTIMEL   = $4209
MDMAEN   = $420B
HDMAEN   = $420C
RDNMI    = $4210
TIMEUP   = $4211
HVBJOY   = $4212
RDDIVL   = $4214
RDMPYL   = $4216
JOY1L    = $4218
DMAP0    = $4300
BBAD0    = $4301
A1T0L    = $4302
A1B0     = $4304
DAS0L    = $4305

FRAME    = $0000
PAD      = $0002
PADOR    = $0004
PRODUCT  = $0006
IRQS     = $0008
PASSES   = $000A
QUOTIENT = $000C
REMAIN   = $000E
HVSEEN   = $0010
IRQSEEN  = $0011
SPRX     = $0012
SPRY     = $0014
ZOOM     = $0016
M7COS    = $0018
M7SIN    = $001A

.segment "CODE"

.a8
.i16
; Sets the port address to $7E:(A x 256) and starts a DMA on channel 0
; from the ROM address in X (bank 0) with the count in Y.
.proc PortDMA
        stz WMADDL
        sta WMADDM
        stz WMADDH
        stx A1T0L
        stz A1B0
        sty DAS0L
        lda #$01
        sta MDMAEN
        rts
.endproc

; Starts a DMA on channel 0 of Y bytes from the ROM address in X (bank 0)
; to the B-bus register in A, with the transfer mode already in DMAP0.
.proc BusDMA
        sta BBAD0
        stx A1T0L
        stz A1B0
        sty DAS0L
        lda #$01
        sta MDMAEN
        rts
.endproc

; Y bytes from the ROM address in X to video memory at the word address
; the caller set, through $2118/$2119.
.proc VideoDMA
        lda #$01
        sta DMAP0
        lda #<VMDATAL
        jmp BusDMA
.endproc

reset:
        sei
        clc
        xce                     ; native mode, 8-bit registers
        rep #$38                ; 16-bit A and index, binary mode
.a16
.i16
        ldx #$1FFF
        txs
        lda #$0000
        tcd
        sep #$20
.a8
        pha
        plb                     ; data bank 0
        stz NMITIMEN
        lda #$8F
        sta INIDISP             ; forced blank while setting up

        ; Clear all 128 KB of work RAM: two fixed-source DMAs of 65536 bytes.
        lda #$08                ; A to B, fixed source, one register
        sta DMAP0
        lda #<WMDATA
        sta BBAD0
        stz WMADDL              ; inline: the stack is cleared too
        stz WMADDM
        stz WMADDH
        ldx #zero
        stx A1T0L
        stz A1B0
        ldy #$0000              ; a count of 0 moves 65536 bytes
        sty DAS0L
        lda #$01
        sta MDMAEN
        sta MDMAEN              ; the port address ran on to $7F:0000

        ; Fill $7E:2000-$3FFF with $A5.
        lda #$20
        ldx #fill
        ldy #$2000
        jsr PortDMA

        ; Copy the 256-byte ramp to $7E:4000.
        stz DMAP0               ; A to B, incrementing
        lda #$40
        ldx #ramp
        ldy #256
        jsr PortDMA

        ; The same ramp into video memory through $2118/$2119, at word
        ; $7000, which neither picture uses.
        lda #$80
        sta VMAIN
        ldx #$7000
        stx VMADDL
        lda #$01                ; two registers, $2118 and $2119
        sta DMAP0
        lda #<VMDATAL
        sta BBAD0
        ldx #ramp
        stx A1T0L
        stz A1B0
        ldx #256
        stx DAS0L
        lda #$01
        sta MDMAEN

        ; Work RAM to the work-RAM port: refused, the port address stays.
        stz DMAP0
        lda #<WMDATA
        sta BBAD0
        stz WMADDL
        lda #$60
        sta WMADDM
        stz WMADDH
        ldx #$4000
        stx A1T0L
        lda #$7E
        sta A1B0
        ldx #16
        stx DAS0L
        lda #$01
        sta MDMAEN
        ; One byte from ROM lands where the port still points: $7E:6000.
        ldx #marker
        stx A1T0L
        stz A1B0
        ldx #1
        stx DAS0L
        lda #$01
        sta MDMAEN

        ; The mode 7 plane fills words $0000-$3FFF: its map of 128 x 128
        ; characters in the low bytes (sixteen rows sent eight times), its
        ; characters of 8 x 8 bytes in the high bytes.
        stz VMAIN               ; step after the low byte
        ldx #$0000
        stx VMADDL
        stz DMAP0
        lda #8
@map:   pha
        lda #<VMDATAL
        ldx #m7map
        ldy #m7map_end - m7map
        jsr BusDMA
        pla
        dec a
        bne @map
        lda #$80
        sta VMAIN               ; step after the high byte
        ldx #$0000
        stx VMADDL
        lda #<VMDATAH
        ldx #m7chars
        ldy #m7chars_end - m7chars
        jsr BusDMA
        stz M7SEL               ; the plane repeats, no flips

        ; Mode 1 above it: BG1 and BG2 with 4-bit tiles from word $5000,
        ; their maps at $4000 and $4400, the sprites' tiles from $6000.
        lda #$01
        sta BGMODE
        lda #$40
        sta BG1SC
        lda #$44
        sta BG2SC
        lda #$55
        sta BG12NBA
        lda #$03
        sta OBSEL
        ldx #$5000
        stx VMADDL
        ldx #bgtiles
        ldy #bgtiles_end - bgtiles
        jsr VideoDMA
        ldx #$6000
        stx VMADDL
        ldx #objtiles
        ldy #objtiles_end - objtiles
        jsr VideoDMA
        ldx #$4000
        stx VMADDL
        ldx #bg1map
        ldy #2048
        jsr VideoDMA
        ldx #$4400              ; the BG2 map follows at $4400
        stx VMADDL
        ldx #bg2map
        ldy #2048
        jsr VideoDMA
        ; Colours: BG palettes 0 and 1, the plane's colours from 32, then
        ; sprite palette 0 at 128.
        stz DMAP0
        stz CGADD
        lda #<CGDATA
        ldx #bgcolours
        ldy #64
        jsr BusDMA
        lda #<CGDATA            ; CGADD has run on to 32
        ldx #m7colours
        ldy #m7colours_end - m7colours
        jsr BusDMA
        lda #$80
        sta CGADD
        lda #<CGDATA
        ldx #objcolours
        ldy #32
        jsr BusDMA
        ; Every sprite below the picture, all small with X bit 8 clear.
        stz OAMADDL
        stz OAMADDH
        lda #$08                ; fixed source
        sta DMAP0
        lda #<OAMDATA
        ldx #offscreen
        ldy #512
        jsr BusDMA
        lda #<OAMDATA
        ldx #zero
        ldy #32
        jsr BusDMA
        ldx #$0060
        stx SPRX
        stx SPRY
        ; BG1, BG2 and sprites on the main screen; the fixed colour added to
        ; BG2 and the backdrop, the sum halved.
        lda #$13
        sta TM
        stz CGWSEL
        lda #$62
        sta CGADSUB

        ; HDMA channel 1: the fixed colour ($2132) down the screen.
        stz $4310
        lda #$32
        sta $4311
        ldx #gradient
        stx $4312
        stz $4314
        ; HDMA channel 2: one byte per line into work RAM through the port.
        stz $4320
        lda #<WMDATA
        sta $4321
        ldx #linelog
        stx $4322
        stz $4324
        stz WMADDL
        lda #$50
        sta WMADDM
        stz WMADDH
        ; HDMA channel 3: BGMODE, 1 for the upper 112 lines, 7 below.
        stz $4330
        lda #<BGMODE
        sta $4331
        ldx #split
        stx $4332
        stz $4334
        lda #$0E
        sta HDMAEN

        ; V timer at line 100, NMI and the automatic pad read.
        ldx #100
        stx VTIMEL
        lda #$0F
        sta INIDISP
        lda #$A1
        sta NMITIMEN
        cli

main:
        wai
        rep #$20
.a16
        inc PASSES
        sep #$20
.a8
        bra main

.a16
; A (1.0 = $0800) times the zoom byte on the picture unit's signed
; multiplier; returns bits 8-23 of the product, 1.0 = $0100 at zoom 32.
.proc Scale
        sep #$20
.a8
        sta M7A
        xba
        sta M7A
        lda ZOOM
        sta M7B                 ; the product is ready at once
        rep #$20
.a16
        lda MPYM                ; $2135-$2136
        rts
.endproc

nmi:
        rep #$30
.a16
.i16
        pha
        phx
        phy
        phb
        sep #$20
.a8
        lda #$00
        pha
        plb
        lda RDNMI
        ; The HDMA line log starts again at $7E:5000 every frame.
        stz WMADDL
        lda #$50
        sta WMADDM
        stz WMADDH
        rep #$20
.a16
        inc FRAME
        sep #$20
.a8
        ; Wait for the automatic pad read to finish.
@pad:   lda HVBJOY
        and #$01
        bne @pad
        rep #$20
.a16
        lda JOY1L
        sta PAD
        ora PADOR
        sta PADOR
        ; The arrows move the sprites one pixel a frame.
        lda PAD
        bit #$0100              ; Right
        beq :+
        inc SPRX
:       bit #$0200              ; Left
        beq :+
        dec SPRX
:       bit #$0400              ; Down
        beq :+
        inc SPRY
:       bit #$0800              ; Up
        beq :+
        dec SPRY
:       sep #$20
.a8
        ; Four sprites in a row from (SPRX, SPRY), priority 3, palette 0.
        stz OAMADDL
        stz OAMADDH
.repeat 4, I
        lda SPRX
        clc
        adc #I * 20
        sta OAMDATA
        lda SPRY
        sta OAMDATA
        stz OAMDATA             ; tile 0
        lda #$30
        sta OAMDATA
.endrepeat
        ; BG1 scrolls right-to-left one pixel a frame and down one every
        ; second frame; BG2 half as fast across. BG1's scroll registers are
        ; the plane's too: kept to BG1's 1024 pixels, so that the plane's
        ; centre below can follow them.
        rep #$20
.a16
        lda FRAME
        and #$03FF
        sep #$20
.a8
        sta BG1HOFS
        xba
        sta BG1HOFS
        rep #$20
.a16
        lda FRAME
        lsr a
        and #$03FF
        sep #$20
.a8
        sta BG1VOFS
        xba
        sta BG1VOFS
        xba
        sta BG2HOFS
        xba
        sta BG2HOFS
        ; The plane turns by 1/256 of a circle a frame, and its zoom swings
        ; between 0.75 and 1.75 plane pixels a screen pixel and back in 512
        ; frames: zoom = 40 + sin(frame / 2) / 128, with 32 for 1.
        rep #$20
.a16
        lda FRAME
        lsr a
        and #$00FF
        asl a
        tax
        lda sine,x
.repeat 7
        cmp #$8000              ; arithmetic shift: the sign into the carry
        ror a
.endrepeat
        clc
        adc #40
        sta ZOOM
        lda FRAME
        clc
        adc #64                 ; a quarter turn on: the cosine
        and #$00FF
        asl a
        tax
        lda sine,x
        jsr Scale
        sta M7COS
        lda FRAME
        and #$00FF
        asl a
        tax
        lda sine,x
        jsr Scale
        sta M7SIN
        ; The matrix (cos, sin, -sin, cos) x zoom, after the multiplier is
        ; done with M7A and M7B.
        sep #$20
.a8
        lda M7COS
        sta M7A
        lda M7COS + 1
        sta M7A
        lda M7SIN
        sta M7B
        lda M7SIN + 1
        sta M7B
        rep #$20
.a16
        lda #$0000
        sec
        sbc M7SIN
        sep #$20
.a8
        sta M7C
        xba
        sta M7C
        lda M7COS
        sta M7D
        lda M7COS + 1
        sta M7D
        ; It turns about screen point (128, 168), the middle of the lower
        ; part: the centre is the scroll plus that point, so the plane
        ; drifts with BG1 while it turns.
        rep #$20
.a16
        lda FRAME
        and #$03FF
        clc
        adc #128
        sep #$20
.a8
        sta M7X
        xba
        sta M7X
        rep #$20
.a16
        lda FRAME
        lsr a
        and #$03FF
        clc
        adc #168
        sep #$20
.a8
        sta M7Y
        xba
        sta M7Y
        ; Frame x 3 on the multiplier: ready eight cycles after the write.
        lda FRAME
        sta WRMPYA
        lda #$03
        sta WRMPYB
        nop
        nop
        nop
        nop
        rep #$20
.a16
        lda RDMPYL
        sta PRODUCT
        ; 60000 / (frame low + 1) on the divider: sixteen cycles.
        lda #60000
        sta WRDIVL
        sep #$20
.a8
        lda FRAME
        inc a
        sta WRDIVB
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        rep #$20
.a16
        lda RDDIVL
        sta QUOTIENT
        lda RDMPYL
        sta REMAIN
        plb
        ply
        plx
        pla
        rti

irq:
        rep #$30
.a16
.i16
        pha
        sep #$20
.a8
        lda TIMEUP
        sta IRQSEEN
        lda HVBJOY
        sta HVSEEN
        rep #$20
.a16
        inc IRQS
        pla
        rti

.a8
.i16
spare:
        rti

.segment "RODATA"
zero:   .byte $00
fill:   .byte $A5
marker: .byte $5A
ramp:
.repeat 256, I
        .byte I
.endrepeat
gradient:
        .byte $80 | 112
.repeat 112, I
        .byte $E0 | (I / 4)
.endrepeat
        .byte $80 | 112
.repeat 112, I
        .byte $E0 | (27 - I / 4)
.endrepeat
        .byte $00
; BGMODE by line: written at line 0 and kept for 112 lines, then 7.
split:  .byte 112, $01
        .byte 1, $07
        .byte $00
linelog:
        .byte $80 | 100
.repeat 100, I
        .byte I
.endrepeat
        .byte $80 | 100
.repeat 100, I
        .byte 100 + I
.endrepeat
        .byte $00

offscreen:
        .byte $E0
; Tiles of 4 bits per pixel: per row planes 0 and 1, then per row planes 2
; and 3. 0 empty; 1 a chequer of colours 1 and 2; 2 all colour 1; 3 a
; diamond in colour 1 with a colour-2 middle.
bgtiles:
        .res 32, $00
.repeat 8, R
        .byte $F0 ^ ((R / 4) * $FF), $0F ^ ((R / 4) * $FF)
.endrepeat
        .res 16, $00
.repeat 8
        .byte $FF, $00
.endrepeat
        .res 16, $00
        .byte $18, $00, $3C, $00, $66, $18, $C3, $3C
        .byte $C3, $3C, $66, $18, $3C, $00, $18, $00
        .res 16, $00
bgtiles_end:
; The sprite tile: a box in colour 1 around colour 3.
objtiles:
        .byte $FF, $00
.repeat 6
        .byte $FF, $7E
.endrepeat
        .byte $FF, $00
        .res 16, $00
objtiles_end:
; Maps of 32 x 32 entries. BG1: a diamond (palette 0) every sixth column of
; every fifth row. BG2: blocks of 4 x 4 tiles, chequered and plain in turn,
; in palette 1.
bg1map:
.repeat 1024, I
        .word 3 * (((I .mod 32) .mod 6) = 0) * (((I / 32) .mod 5) = 0)
.endrepeat
bg2map:
.repeat 1024, I
        .word $0400 | (1 + (((I .mod 32) / 4 + (I / 128)) .mod 2))
.endrepeat
; Colours (5 bits each, blue in the high bits): palette 0 for BG1, palette 1
; for BG2.
bgcolours:
        .word $2000, $03FF, $7FFF, $0000, $0000, $0000, $0000, $0000
        .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
        .word $2000, $4C63, $2842, $0000, $0000, $0000, $0000, $0000
        .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000
objcolours:
        .word $0000, $001F, $7FFF, $03E0, $0000, $0000, $0000, $0000
        .word $0000, $0000, $0000, $0000, $0000, $0000, $0000, $0000

; The mode 7 plane. Characters of one byte per pixel in colours 32-34:
; 0 dark, 1 light, 2 the arrow's colour, 3 and 4 the two slopes of the
; arrow's head (the arrow's colour below the diagonal rising to the right,
; and below the one falling to the right).
m7chars:
        .res 64, 32
        .res 64, 33
        .res 64, 34
.repeat 64, P
        .byte 32 + 2 * ((P .mod 8) + (P / 8) >= 7)
.endrepeat
.repeat 64, P
        .byte 32 + 2 * ((P .mod 8) <= (P / 8))
.endrepeat
m7chars_end:
m7colours:
        .word $3904             ; 32 dark blue
        .word $7314             ; 33 light grey-blue
        .word $0A5F             ; 34 orange
m7colours_end:
; The map is a chequer of squares of 8 x 8 characters (64 pixels), and
; every dark square holds an arrow pointing up. Sixteen map rows of 128
; characters make two rows of squares; the reset sends them eight times.
; ROW holds the dark square's row, one hex digit per character.
m7map:
.repeat 16, R
  .if (R .mod 8) = 1
    ROW .set $00034000
  .elseif (R .mod 8) = 2
    ROW .set $00322400
  .elseif (R .mod 8) = 3
    ROW .set $03222240
  .elseif (R .mod 8) >= 4 && (R .mod 8) <= 6
    ROW .set $00022000
  .else
    ROW .set $00000000
  .endif
  .repeat 128, C
    .if ((C / 8 + R / 8) .mod 2) = 0
        .byte (ROW >> (4 * (7 - C .mod 8))) & 15
    .else
        .byte 1
    .endif
  .endrepeat
.endrepeat
m7map_end:
; sin(i x 360 / 256 degrees) x 2048 for i = 0-255 ($0800 = 1), two's
; complement.
sine:
        .word $0000, $0032, $0064, $0097, $00C9, $00FB, $012D, $015E
        .word $0190, $01C1, $01F2, $0222, $0253, $0282, $02B2, $02E1
        .word $0310, $033E, $036C, $0399, $03C5, $03F1, $041D, $0448
        .word $0472, $049B, $04C4, $04EC, $0513, $053A, $055F, $0584
        .word $05A8, $05CB, $05ED, $060F, $062F, $064F, $066D, $068A
        .word $06A7, $06C2, $06DD, $06F6, $070E, $0725, $073B, $0750
        .word $0764, $0777, $0788, $0799, $07A8, $07B6, $07C3, $07CE
        .word $07D9, $07E2, $07EA, $07F1, $07F6, $07FA, $07FE, $07FF
        .word $0800, $07FF, $07FE, $07FA, $07F6, $07F1, $07EA, $07E2
        .word $07D9, $07CE, $07C3, $07B6, $07A8, $0799, $0788, $0777
        .word $0764, $0750, $073B, $0725, $070E, $06F6, $06DD, $06C2
        .word $06A7, $068A, $066D, $064F, $062F, $060F, $05ED, $05CB
        .word $05A8, $0584, $055F, $053A, $0513, $04EC, $04C4, $049B
        .word $0472, $0448, $041D, $03F1, $03C5, $0399, $036C, $033E
        .word $0310, $02E1, $02B2, $0282, $0253, $0222, $01F2, $01C1
        .word $0190, $015E, $012D, $00FB, $00C9, $0097, $0064, $0032
        .word $0000, $FFCE, $FF9C, $FF69, $FF37, $FF05, $FED3, $FEA2
        .word $FE70, $FE3F, $FE0E, $FDDE, $FDAD, $FD7E, $FD4E, $FD1F
        .word $FCF0, $FCC2, $FC94, $FC67, $FC3B, $FC0F, $FBE3, $FBB8
        .word $FB8E, $FB65, $FB3C, $FB14, $FAED, $FAC6, $FAA1, $FA7C
        .word $FA58, $FA35, $FA13, $F9F1, $F9D1, $F9B1, $F993, $F976
        .word $F959, $F93E, $F923, $F90A, $F8F2, $F8DB, $F8C5, $F8B0
        .word $F89C, $F889, $F878, $F867, $F858, $F84A, $F83D, $F832
        .word $F827, $F81E, $F816, $F80F, $F80A, $F806, $F802, $F801
        .word $F800, $F801, $F802, $F806, $F80A, $F80F, $F816, $F81E
        .word $F827, $F832, $F83D, $F84A, $F858, $F867, $F878, $F889
        .word $F89C, $F8B0, $F8C5, $F8DB, $F8F2, $F90A, $F923, $F93E
        .word $F959, $F976, $F993, $F9B1, $F9D1, $F9F1, $FA13, $FA35
        .word $FA58, $FA7C, $FAA1, $FAC6, $FAED, $FB14, $FB3C, $FB65
        .word $FB8E, $FBB8, $FBE3, $FC0F, $FC3B, $FC67, $FC94, $FCC2
        .word $FCF0, $FD1F, $FD4E, $FD7E, $FDAD, $FDDE, $FE0E, $FE3F
        .word $FE70, $FEA2, $FED3, $FF05, $FF37, $FF69, $FF9C, $FFCE

.segment "HEADER"
        .byte "MV"              ; $FFB0 maker code
        .byte "MVDM"            ; $FFB2 game code
        .res 7, $00
        .byte $00, $00, $00     ; expansion RAM, special version, subtype
        .byte "MORVANE SFC DEMO     " ; $FFC0 title, 21 characters
        .byte $20               ; $FFD5 LoROM, slow
        .byte $00               ; $FFD6 ROM only
        .byte $05               ; $FFD7 32 KB
        .byte $00               ; $FFD8 no RAM
        .byte $01               ; $FFD9 North America
        .byte $33               ; $FFDA maker code at $FFB0
        .byte $00               ; $FFDB version
        .word $FFFF             ; $FFDC checksum complement
        .word $0000             ; $FFDE checksum

.segment "VECTORS"
        .word 0, 0              ; $FFE0
        .word spare             ; $FFE4 COP
        .word spare             ; $FFE6 BRK
        .word spare             ; $FFE8 ABORT
        .word nmi               ; $FFEA NMI
        .word 0                 ; $FFEC
        .word irq               ; $FFEE IRQ
        .word 0, 0              ; $FFF0
        .word spare             ; $FFF4 COP
        .word 0                 ; $FFF6
        .word spare             ; $FFF8 ABORT
        .word spare             ; $FFFA NMI
        .word reset             ; $FFFC RESET
        .word spare             ; $FFFE IRQ / BRK
