// userloc's built-in city list: 291 (x, y) map positions and the end
// mark, and each place's name and coordinates. Made by
// tools/make_citylist.py from the time-zone database's zone.tab; do not
// edit by hand.
#include "citylist/city_table.h"

const int16_t cityTable[kCityTableValues] = {
    1071,  792,  //   0 given 0
    1847,  303,  //   1 given 1
     591,  712,  //   2 given 2
    1020,  733,  //   3 given 3
    1047,  723,  //   4 given 4
    1032,  753,  //   5 Andorra
    1338,  655,  //   6 Dubai
    1417,  707,  //   7 Kabul
     672,  608,  //   8 Antigua
     665,  614,  //   9 Anguilla
    1136,  746,  //  10 Tirane
    1277,  739,  //  11 Yerevan
    1099,  461,  //  12 Luanda
     691,  314,  //  13 Buenos Aires
     658,  333,  //  14 Cordoba
     651,  370,  //  15 Salta
     652,  373,  //  16 Jujuy
     653,  359,  //  17 Tucuman
     649,  349,  //  18 Catamarca
     643,  344,  //  19 La Rioja
     634,  332,  //  20 San Juan
     632,  324,  //  21 Mendoza
     646,  322,  //  22 San Luis
    1116,  785,  //  23 Vienna
    1929,  331,  //  24 Lord Howe
    1848,  296,  //  25 Melbourne
    1884,  318,  //  26 Sydney
    1828,  329,  //  27 Broken Hill
    1894,  355,  //  28 Brisbane
    1871,  396,  //  29 Lindeman
    1812,  313,  //  30 Adelaide
    1768,  440,  //  31 Darwin
    1682,  329,  //  32 Perth
    1757,  331,  //  33 Eucla
     625,  582,  //  34 Aruba
    1137,  853,  //  35 Mariehamn
    1307,  741,  //  36 Baku
    1128,  760,  //  37 Sarajevo
     684,  585,  //  38 Barbados
    1538,  646,  //  39 Dhaka
    1048,  800,  //  40 Brussels
    1015,  581,  //  41 Ouagadougou
    1156,  754,  //  42 Sofia
    1311,  661,  //  43 Bahrain
    1191,  492,  //  44 Bujumbura
    1038,  548,  //  45 Porto-Novo
     666,  613,  //  46 St Barthelemy
     655,  695,  //  47 Bermuda
    1677,  539,  //  48 Brunei
     636,  417,  //  49 La Paz
     635,  580,  //  50 Kralendijk
     839,  489,  //  51 Noronha
     748,  503,  //  52 Belem
     804,  490,  //  53 Fortaleza
     825,  466,  //  54 Recife
     749,  470,  //  55 Araguaina
     820,  456,  //  56 Maceio
     804,  437,  //  57 Bahia
     758,  377,  //  58 Sao Paulo
     713,  395,  //  59 Campo Grande
     704,  422,  //  60 Cuiaba
     711,  497,  //  61 Santarem
     660,  461,  //  62 Porto Velho
     678,  527,  //  63 Boa Vista
     682,  493,  //  64 Manaus
     626,  473,  //  65 Eirunepe
     638,  454,  //  66 Rio Branco
     583,  654,  //  67 Nassau
    1533,  667,  //  68 Thimphu
    1171,  371,  //  69 Gaborone
    1181,  817,  //  70 Minsk
     522,  610,  //  71 Belize
     724,  782,  //  72 St Johns
     662,  764,  //  73 Halifax
     682,  774,  //  74 Glace Bay
     655,  773,  //  75 Moncton
     680,  814,  //  76 Goose Bay
     699,  803,  //  77 Blanc-Sablon
     572,  759,  //  78 Toronto
     634,  873,  //  79 Iqaluit
     502,  788,  //  80 Atikokan
     471,  795,  //  81 Winnipeg
     500,  868,  //  82 Rankin Inlet
     428,  797,  //  83 Regina
     410,  797,  //  84 Swift Current
     378,  816,  //  85 Edmonton
     361,  790,  //  86 Creston
     340,  828,  //  87 Dawson Creek
     325,  845,  //  88 Fort Nelson
     323,  791,  //  89 Vancouver
    1575,  442,  //  90 Cocos
    1111,  487,  //  91 Kinshasa
    1180,  445,  //  92 Lubumbashi
    1129,  536,  //  93 Bangui
    1072,  780,  //  94 Zurich
    1001,  541,  //  95 Abidjan
     621,  321,  //  96 Santiago
     401,  356,  //  97 Easter
    1079,  534,  //  98 Douala
    1715,  688,  //  99 Shanghai
    1522,  760,  // 100 Urumqi
     602,  537,  // 101 Bogota
     545,  567,  // 102 Costa Rica
     555,  642,  // 103 Havana
     890,  596,  // 104 Cape Verde
     631,  580,  // 105 Curacao
    1625,  452,  // 106 Christmas
    1214,  711,  // 107 Nicosia
    1217,  710,  // 108 Famagusta
    1105,  796,  // 109 Prague
    1100,  809,  // 110 Berlin
    1073,  782,  // 111 Busingen
    1269,  577,  // 112 Djibouti
    1095,  828,  // 113 Copenhagen
     674,  598,  // 114 Dominica
     626,  616,  // 115 Santo Domingo
    1041,  720,  // 116 Algiers
     570,  498,  // 117 Guayaquil
     514,  506,  // 118 Galapagos
    1165,  849,  // 119 Tallinn
    1201,  682,  // 120 Cairo
     948,  666,  // 121 El Aaiun
    1245,  598,  // 122 Asmara
    1002,  741,  // 123 Madrid
     993,  715,  // 124 Ceuta
     936,  671,  // 125 Canary
    1244,  562,  // 126 Addis Ababa
    1166,  853,  // 127 Helsinki
    1887,  553,  // 128 Chuuk
    1923,  551,  // 129 Pohnpei
     985,  863,  // 130 Faroe
    1037,  789,  // 131 Paris
    1077,  513,  // 132 Libreville
    1023,  804,  // 133 London
     672,  579,  // 134 Grenada
    1278,  748,  // 135 Tbilisi
     726,  539,  // 136 Cayenne
    1009,  792,  // 137 Guernsey
    1022,  543,  // 138 Accra
     993,  716,  // 139 Gibraltar
     729,  876,  // 140 Nuuk
     929,  588,  // 141 Banjul
     946,  565,  // 142 Conakry
     674,  603,  // 143 Guadeloupe
    1074,  533,  // 144 Malabo
    1158,  727,  // 145 Athens
     509,  594,  // 146 Guatemala
    1847,  588,  // 147 Guam
     935,  578,  // 148 Bissau
     692,  550,  // 149 Guyana
    1673,  638,  // 150 Hong Kong
     527,  591,  // 151 Tegucigalpa
    1115,  771,  // 152 Zagreb
     612,  616,  // 153 Port-au-Prince
    1132,  781,  // 154 Budapest
    1631,  476,  // 155 Jakarta
    1645,  511,  // 156 Pontianak
    1703,  482,  // 157 Makassar
    1824,  497,  // 158 Jayapura
     988,  814,  // 159 Dublin
    1224,  692,  // 160 Jerusalem
     998,  819,  // 161 Isle of Man
    1526,  639,  // 162 Kolkata
    1435,  470,  // 163 Chagos
    1276,  701,  // 164 Baghdad
    1316,  714,  // 165 Tehran
     899,  876,  // 166 Reykjavik
    1095,  749,  // 167 Rome
    1012,  791,  // 168 Jersey
     587,  613,  // 169 Jamaica
    1228,  693,  // 170 Amman
    1818,  714,  // 171 Tokyo
    1233,  504,  // 172 Nairobi
    1448,  755,  // 173 Bishkek
    1620,  577,  // 174 Phnom Penh
    1270,  445,  // 175 Comoro
     667,  609,  // 176 St Kitts
    1739,  733,  // 177 Pyongyang
    1746,  725,  // 178 Seoul
    1297,  678,  // 179 Kuwait
     560,  621,  // 180 Cayman
    1462,  757,  // 181 Almaty
    1396,  766,  // 182 Qyzylorda
    1385,  813,  // 183 Qostanay
    1349,  797,  // 184 Aqtobe
    1310,  764,  // 185 Aqtau
    1319,  779,  // 186 Atyrau
    1316,  802,  // 187 Oral
    1607,  613,  // 188 Vientiane
    1225,  704,  // 189 Beirut
     676,  591,  // 190 St Lucia
    1078,  779,  // 191 Vaduz
    1477,  550,  // 192 Colombo
     962,  547,  // 193 Monrovia
    1180,  343,  // 194 Maseru
    1167,  822,  // 195 Vilnius
    1059,  793,  // 196 Luxembourg
    1161,  835,  // 197 Riga
    1099,  698,  // 198 Tripoli
     980,  702,  // 199 Casablanca
    1066,  759,  // 200 Monaco
    1187,  778,  // 201 Chisinau
    1133,  752,  // 202 Podgorica
    1294,  404,  // 203 Antananarivo
    1145,  750,  // 204 Skopje
     978,  583,  // 205 Bamako
    1571,  606,  // 206 Yangon
    1632,  783,  // 207 Ulaanbaatar
    1545,  784,  // 208 Hovd
    1669,  637,  // 209 Macau
    1853,  597,  // 210 Saipan
     676,  594,  // 211 Martinique
     932,  614,  // 212 Nouakchott
     670,  606,  // 213 Montserrat
    1106,  715,  // 214 Malta
    1351,  396,  // 215 Mauritius
    1442,  535,  // 216 Maldives
    1223,  421,  // 217 Blantyre
     459,  621,  // 218 Mexico City
     530,  631,  // 219 Cancun
     514,  630,  // 220 Merida
     453,  657,  // 221 Monterrey
     469,  658,  // 222 Matamoros
     420,  674,  // 223 Chihuahua
     418,  691,  // 224 Ciudad Juarez
     430,  679,  // 225 Ojinaga
     418,  643,  // 226 Mazatlan
     425,  629,  // 227 Bahia Banderas
     392,  676,  // 228 Hermosillo
     358,  696,  // 229 Tijuana
    1602,  529,  // 230 Kuala Lumpur
    1651,  520,  // 231 Kuching
    1209,  363,  // 232 Maputo
    1121,  383,  // 233 Windhoek
    1035,  588,  // 234 Niamey
    1043,  547,  // 235 Lagos
     533,  580,  // 236 Managua
    1051,  809,  // 237 Amsterdam
    1085,  851,  // 238 Oslo
    1509,  668,  // 239 Kathmandu
    1357,  645,  // 240 Muscat
     571,  562,  // 241 Panama
     585,  443,  // 242 Lima
    1861,  457,  // 243 Port Moresby
    1909,  476,  // 244 Bougainville
    1712,  594,  // 245 Manila
    1405,  653,  // 246 Karachi
    1143,  808,  // 247 Warsaw
     703,  778,  // 248 Miquelon
     283,  368,  // 249 Pitcairn
     647,  616,  // 250 Puerto Rico
    1220,  690,  // 251 Gaza
    1223,  690,  // 252 Hebron
     972,  731,  // 253 Lisbon
     927,  696,  // 254 Madeira
     877,  725,  // 255 Azores
    1789,  552,  // 256 Palau
     695,  367,  // 257 Asuncion
    1316,  655,  // 258 Qatar
    1339,  392,  // 259 Reunion
    1172,  763,  // 260 Bucharest
    1140,  766,  // 261 Belgrade
    1140,  822,  // 262 Kaliningrad
    1237,  828,  // 263 Moscow
    1217,  767,  // 264 Simferopol
    1306,  844,  // 265 Kirov
    1276,  788,  // 266 Volgograd
    1297,  775,  // 267 Astrakhan
    1285,  804,  // 268 Saratov
    1299,  820,  // 269 Ulyanovsk
    1309,  813,  // 270 Samara
    1368,  834,  // 271 Yekaterinburg
    1441,  824,  // 272 Omsk
    1495,  824,  // 273 Novosibirsk
    1500,  814,  // 274 Barnaul
    1507,  832,  // 275 Tomsk
    1519,  817,  // 276 Novokuznetsk
    1551,  829,  // 277 Krasnoyarsk
    1617,  808,  // 278 Irkutsk
    1669,  807,  // 279 Chita
    1761,  863,  // 280 Yakutsk
    1795,  867,  // 281 Khandyga
    1774,  757,  // 282 Vladivostok
    1838,  878,  // 283 Ust-Nera
    1881,  850,  // 284 Magadan
    1835,  778,  // 285 Sakhalin
    1926,  812,  // 286 Kamchatka
    1195,  500,  // 287 Kigali
    1289,  651,  // 288 Riyadh
    1935,  457,  // 289 Guadalcanal
    1081,  797,  // 290 given 290
    30000,       // end mark
};

const CityPlace cityPlaces[kCityEntries] = {
    {"given 0", 83, 494},
    {"given 1", 1448, -366},
    {"given 2", -760, 354},
    {"given 3", -6, 391},
    {"given 4", 41, 373},
    {"Andorra", 15, 425},
    {"Dubai", 553, 253},
    {"Kabul", 692, 345},
    {"Antigua", -618, 170},
    {"Anguilla", -631, 182},
    {"Tirane", 198, 413},
    {"Yerevan", 445, 402},
    {"Luanda", 132, -88},
    {"Buenos Aires", -584, -346},
    {"Cordoba", -642, -314},
    {"Salta", -654, -248},
    {"Jujuy", -653, -242},
    {"Tucuman", -652, -268},
    {"Catamarca", -658, -285},
    {"La Rioja", -668, -294},
    {"San Juan", -685, -315},
    {"Mendoza", -688, -329},
    {"San Luis", -664, -333},
    {"Vienna", 163, 482},
    {"Lord Howe", 1591, -316},
    {"Melbourne", 1450, -378},
    {"Sydney", 1512, -339},
    {"Broken Hill", 1414, -320},
    {"Brisbane", 1530, -275},
    {"Lindeman", 1490, -203},
    {"Adelaide", 1386, -349},
    {"Darwin", 1308, -125},
    {"Perth", 1158, -320},
    {"Eucla", 1289, -317},
    {"Aruba", -700, 125},
    {"Mariehamn", 200, 601},
    {"Baku", 498, 404},
    {"Sarajevo", 184, 439},
    {"Barbados", -596, 131},
    {"Dhaka", 904, 237},
    {"Brussels", 43, 508},
    {"Ouagadougou", -15, 124},
    {"Sofia", 233, 427},
    {"Bahrain", 506, 264},
    {"Bujumbura", 294, -34},
    {"Porto-Novo", 26, 65},
    {"St Barthelemy", -628, 179},
    {"Bermuda", -648, 323},
    {"Brunei", 1149, 49},
    {"La Paz", -682, -165},
    {"Kralendijk", -683, 122},
    {"Noronha", -324, -38},
    {"Belem", -485, -14},
    {"Fortaleza", -385, -37},
    {"Recife", -349, -80},
    {"Araguaina", -482, -72},
    {"Maceio", -357, -97},
    {"Bahia", -385, -130},
    {"Sao Paulo", -466, -235},
    {"Campo Grande", -546, -204},
    {"Cuiaba", -561, -156},
    {"Santarem", -549, -24},
    {"Porto Velho", -639, -88},
    {"Boa Vista", -607, 28},
    {"Manaus", -600, -31},
    {"Eirunepe", -699, -67},
    {"Rio Branco", -678, -100},
    {"Nassau", -774, 251},
    {"Thimphu", 896, 275},
    {"Gaborone", 259, -246},
    {"Minsk", 276, 539},
    {"Belize", -882, 175},
    {"St Johns", -527, 476},
    {"Halifax", -636, 446},
    {"Glace Bay", -600, 462},
    {"Moncton", -648, 461},
    {"Goose Bay", -604, 533},
    {"Blanc-Sablon", -571, 514},
    {"Toronto", -794, 436},
    {"Iqaluit", -685, 637},
    {"Atikokan", -916, 488},
    {"Winnipeg", -972, 499},
    {"Rankin Inlet", -921, 628},
    {"Regina", -1046, 504},
    {"Swift Current", -1078, 503},
    {"Edmonton", -1135, 536},
    {"Creston", -1165, 491},
    {"Dawson Creek", -1202, 558},
    {"Fort Nelson", -1227, 588},
    {"Vancouver", -1231, 493},
    {"Cocos", 969, -122},
    {"Kinshasa", 153, -43},
    {"Lubumbashi", 275, -117},
    {"Bangui", 186, 44},
    {"Zurich", 85, 474},
    {"Abidjan", -40, 53},
    {"Santiago", -707, -334},
    {"Easter", -1094, -272},
    {"Douala", 97, 40},
    {"Shanghai", 1215, 312},
    {"Urumqi", 876, 438},
    {"Bogota", -741, 46},
    {"Costa Rica", -841, 99},
    {"Havana", -824, 231},
    {"Cape Verde", -235, 149},
    {"Curacao", -690, 122},
    {"Christmas", 1057, -104},
    {"Nicosia", 334, 352},
    {"Famagusta", 340, 351},
    {"Prague", 144, 501},
    {"Berlin", 134, 525},
    {"Busingen", 87, 477},
    {"Djibouti", 432, 116},
    {"Copenhagen", 126, 557},
    {"Dominica", -614, 153},
    {"Santo Domingo", -699, 185},
    {"Algiers", 30, 368},
    {"Guayaquil", -798, -22},
    {"Galapagos", -896, -9},
    {"Tallinn", 248, 594},
    {"Cairo", 312, 300},
    {"El Aaiun", -132, 272},
    {"Asmara", 389, 153},
    {"Madrid", -37, 404},
    {"Ceuta", -53, 359},
    {"Canary", -154, 281},
    {"Addis Ababa", 387, 90},
    {"Helsinki", 250, 602},
    {"Chuuk", 1518, 74},
    {"Pohnpei", 1582, 70},
    {"Faroe", -68, 620},
    {"Paris", 23, 489},
    {"Libreville", 94, 4},
    {"London", -1, 515},
    {"Grenada", -618, 120},
    {"Tbilisi", 448, 417},
    {"Cayenne", -523, 49},
    {"Guernsey", -25, 495},
    {"Accra", -2, 56},
    {"Gibraltar", -54, 361},
    {"Nuuk", -517, 642},
    {"Banjul", -166, 135},
    {"Conakry", -137, 95},
    {"Guadeloupe", -615, 162},
    {"Malabo", 88, 38},
    {"Athens", 237, 380},
    {"Guatemala", -905, 146},
    {"Guam", 1448, 135},
    {"Bissau", -156, 118},
    {"Guyana", -582, 68},
    {"Hong Kong", 1142, 223},
    {"Tegucigalpa", -872, 141},
    {"Zagreb", 160, 458},
    {"Port-au-Prince", -723, 185},
    {"Budapest", 191, 475},
    {"Jakarta", 1068, -62},
    {"Pontianak", 1093, 0},
    {"Makassar", 1194, -51},
    {"Jayapura", 1407, -25},
    {"Dublin", -62, 533},
    {"Jerusalem", 352, 318},
    {"Isle of Man", -45, 542},
    {"Kolkata", 884, 225},
    {"Chagos", 724, -73},
    {"Baghdad", 444, 334},
    {"Tehran", 514, 357},
    {"Reykjavik", -218, 642},
    {"Rome", 125, 419},
    {"Jersey", -21, 492},
    {"Jamaica", -768, 180},
    {"Amman", 359, 320},
    {"Tokyo", 1397, 357},
    {"Nairobi", 368, -13},
    {"Bishkek", 746, 429},
    {"Phnom Penh", 1049, 116},
    {"Comoro", 433, -117},
    {"St Kitts", -627, 173},
    {"Pyongyang", 1258, 390},
    {"Seoul", 1270, 376},
    {"Kuwait", 480, 293},
    {"Cayman", -814, 193},
    {"Almaty", 770, 432},
    {"Qyzylorda", 655, 448},
    {"Qostanay", 636, 532},
    {"Aqtobe", 572, 503},
    {"Aqtau", 503, 445},
    {"Atyrau", 519, 471},
    {"Oral", 514, 512},
    {"Vientiane", 1026, 180},
    {"Beirut", 355, 339},
    {"St Lucia", -610, 140},
    {"Vaduz", 95, 472},
    {"Colombo", 798, 69},
    {"Monrovia", -108, 63},
    {"Maseru", 275, -295},
    {"Vilnius", 253, 547},
    {"Luxembourg", 62, 496},
    {"Riga", 241, 570},
    {"Tripoli", 132, 329},
    {"Casablanca", -76, 336},
    {"Monaco", 74, 437},
    {"Chisinau", 288, 470},
    {"Podgorica", 193, 424},
    {"Antananarivo", 475, -189},
    {"Skopje", 214, 420},
    {"Bamako", -80, 126},
    {"Yangon", 962, 168},
    {"Ulaanbaatar", 1069, 479},
    {"Hovd", 916, 480},
    {"Macau", 1135, 222},
    {"Saipan", 1458, 152},
    {"Martinique", -611, 146},
    {"Nouakchott", -160, 181},
    {"Montserrat", -622, 167},
    {"Malta", 145, 359},
    {"Mauritius", 575, -202},
    {"Maldives", 735, 42},
    {"Blantyre", 350, -158},
    {"Mexico City", -992, 194},
    {"Cancun", -868, 211},
    {"Merida", -896, 210},
    {"Monterrey", -1003, 257},
    {"Matamoros", -975, 258},
    {"Chihuahua", -1061, 286},
    {"Ciudad Juarez", -1065, 317},
    {"Ojinaga", -1044, 296},
    {"Mazatlan", -1064, 232},
    {"Bahia Banderas", -1052, 208},
    {"Hermosillo", -1110, 291},
    {"Tijuana", -1170, 325},
    {"Kuala Lumpur", 1017, 32},
    {"Kuching", 1103, 16},
    {"Maputo", 326, -260},
    {"Windhoek", 171, -226},
    {"Niamey", 21, 135},
    {"Lagos", 34, 64},
    {"Managua", -863, 122},
    {"Amsterdam", 49, 524},
    {"Oslo", 108, 599},
    {"Kathmandu", 853, 277},
    {"Muscat", 586, 236},
    {"Panama", -795, 90},
    {"Lima", -770, -120},
    {"Port Moresby", 1472, -95},
    {"Bougainville", 1556, -62},
    {"Manila", 1210, 146},
    {"Karachi", 670, 249},
    {"Warsaw", 210, 522},
    {"Miquelon", -563, 470},
    {"Pitcairn", -1301, -251},
    {"Puerto Rico", -661, 185},
    {"Gaza", 345, 315},
    {"Hebron", 351, 315},
    {"Lisbon", -91, 387},
    {"Madeira", -169, 326},
    {"Azores", -257, 377},
    {"Palau", 1345, 73},
    {"Asuncion", -577, -253},
    {"Qatar", 515, 253},
    {"Reunion", 555, -209},
    {"Bucharest", 261, 444},
    {"Belgrade", 205, 448},
    {"Kaliningrad", 205, 547},
    {"Moscow", 376, 558},
    {"Simferopol", 341, 450},
    {"Kirov", 496, 586},
    {"Volgograd", 444, 487},
    {"Astrakhan", 480, 464},
    {"Saratov", 460, 516},
    {"Ulyanovsk", 484, 543},
    {"Samara", 502, 532},
    {"Yekaterinburg", 606, 568},
    {"Omsk", 734, 550},
    {"Novosibirsk", 829, 550},
    {"Barnaul", 838, 534},
    {"Tomsk", 850, 565},
    {"Novokuznetsk", 871, 538},
    {"Krasnoyarsk", 928, 560},
    {"Irkutsk", 1043, 523},
    {"Chita", 1135, 520},
    {"Yakutsk", 1297, 620},
    {"Khandyga", 1356, 627},
    {"Vladivostok", 1319, 432},
    {"Ust-Nera", 1432, 646},
    {"Magadan", 1508, 596},
    {"Sakhalin", 1427, 470},
    {"Kamchatka", 1586, 530},
    {"Kigali", 301, -20},
    {"Riyadh", 467, 246},
    {"Guadalcanal", 1602, -95},
    {"given 290", 101, 503},
};
