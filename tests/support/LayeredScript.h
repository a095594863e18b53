// Layered test documents as text: a script names, line by line, the
// deliveries a format module makes, and the player makes them through a
// conduit's callback table, found by raw offset. Shared by the layered test
// image-formats module and the conduit tests.
//
//   nexa-layered VERSION [raw]          first line: the native-format version
//                                       ("raw": the file poses as a camera RAW file)
//   header w=W h=H bpp=B [planes= grey= active= layers= flags= res= unit=]
//   grid [transparent= spacing=H,V unit= value= guides=P:O,P:O]
//   creator TEXT        layercount N      palette N
//   exif B,B,...        iptc caption=TEXT
//   layer kind=K [name= text2= rect=L,T,R,B rect2= opacity= mode= flags=
//         fill=R,G,B indexed=I alpha=A rgba=R,G,B,A mask=M maskrect= maskopt=A,B,C
//         ranges=40 values  flag151= color152= flag143= children= value153=
//         adjust= params=BYTES styles=LAST k7=GREY]
//   composite W H R,G,B [alpha=A] [dib]
//   rasterimage | rasterdib | rasterdibalpha W H R,G,B [alpha=A]
//   channel W H VALUE [name=NAME] [at=X,Y]
//   selection X Y W H VALUE
//   exif [orientation=N] [depth=W,H,GREY]  an EXIF block made by the file-formats
//                       library (without bytes)
//   material [name= type=T points=A,B,C,D stops=POS,COLOUR,MID,.. opacity=POS,OP,MID,.. count=N opcount=N]
//   resource NAME W H R,G,B                  rasterresource NAME W H R,G,B [alpha=A]
//   shape kind=K [name= visible= set=1 mode261= link= children= size=KINDDATASIZE
//         frame=X,Y,H,W values=A,B transform=9 doubles points=X,Y;.. nodeflags=F,.. nodebits=B,.. pointcount=
//         width= scale= join= ends=S1,S2,S3,S4 endmode= custom=W,H endsize=W,H flag42= dashes=.. dashcount=
//         fill=FLAGS stroke=FLAGS, and per paint (fill or stroke prefix): color= index=
//         type= stops= opacity= count= values=A,B switches=A,B]
//   endshapes
// A text shape (kind=1) takes [align= x= y= matrix=9 doubles tmode= pathoffset=
//   perchar= runcount= runs=RUN;RUN;..], a run being t:TEXT (one character
//   run a byte, '_' a space), c:CODE, l:LINEVALUE, p:CODE:X:Y, a:X:Y[:W:H]
//   (an attachment with a W x H raster), k:KIND (an empty run of that kind)
//   or s:KEY=VALUE,.. a character style (face= facefill=N size= points=
//   weight= charset= tracking= ems= spacing= align= flag172= visflag=
//   visibility= flags=SIX_DIGITS width=), its face '_' for a space.
// A paint's index names a gradient, pattern and texture position alike.
// Names take '_' for a space. Unknown lines are skipped.
#pragma once
#include <string>

struct SConduit;

// The native-format version of a script, or -1 when the text is none.
int LayeredScriptVersion(const std::string& text);
// Plays a script; the first error a delivery answered, or 0.
int PlayLayeredScript(const std::string& text, SConduit* conduit);
