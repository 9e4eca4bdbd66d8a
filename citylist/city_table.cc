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
    1116,  785,  //  20 Vienna
    1929,  331,  //  21 Lord Howe
    1848,  296,  //  22 Melbourne
    1884,  318,  //  23 Sydney
    1828,  329,  //  24 Broken Hill
    1894,  355,  //  25 Brisbane
    1871,  396,  //  26 Lindeman
    1682,  329,  //  27 Perth
     625,  582,  //  28 Aruba
    1137,  853,  //  29 Mariehamn
    1307,  741,  //  30 Baku
    1128,  760,  //  31 Sarajevo
     684,  585,  //  32 Barbados
    1538,  646,  //  33 Dhaka
    1048,  800,  //  34 Brussels
    1015,  581,  //  35 Ouagadougou
    1156,  754,  //  36 Sofia
    1311,  661,  //  37 Bahrain
    1191,  492,  //  38 Bujumbura
    1038,  548,  //  39 Porto-Novo
     666,  613,  //  40 St Barthelemy
     655,  695,  //  41 Bermuda
    1677,  539,  //  42 Brunei
     636,  417,  //  43 La Paz
     635,  580,  //  44 Kralendijk
     839,  489,  //  45 Noronha
     748,  503,  //  46 Belem
     804,  490,  //  47 Fortaleza
     825,  466,  //  48 Recife
     749,  470,  //  49 Araguaina
     758,  377,  //  50 Sao Paulo
     682,  493,  //  51 Manaus
     583,  654,  //  52 Nassau
    1533,  667,  //  53 Thimphu
    1171,  371,  //  54 Gaborone
    1181,  817,  //  55 Minsk
     522,  610,  //  56 Belize
     724,  782,  //  57 St Johns
     662,  764,  //  58 Halifax
     682,  774,  //  59 Glace Bay
     655,  773,  //  60 Moncton
     572,  759,  //  61 Toronto
     378,  816,  //  62 Edmonton
     323,  791,  //  63 Vancouver
    1575,  442,  //  64 Cocos
    1111,  487,  //  65 Kinshasa
    1180,  445,  //  66 Lubumbashi
    1129,  536,  //  67 Bangui
    1072,  780,  //  68 Zurich
    1001,  541,  //  69 Abidjan
     621,  321,  //  70 Santiago
     401,  356,  //  71 Easter
    1079,  534,  //  72 Douala
    1715,  688,  //  73 Shanghai
    1522,  760,  //  74 Urumqi
     602,  537,  //  75 Bogota
     545,  567,  //  76 Costa Rica
     555,  642,  //  77 Havana
     890,  596,  //  78 Cape Verde
     631,  580,  //  79 Curacao
    1625,  452,  //  80 Christmas
    1214,  711,  //  81 Nicosia
    1217,  710,  //  82 Famagusta
    1105,  796,  //  83 Prague
    1100,  809,  //  84 Berlin
    1073,  782,  //  85 Busingen
    1269,  577,  //  86 Djibouti
    1095,  828,  //  87 Copenhagen
     674,  598,  //  88 Dominica
     626,  616,  //  89 Santo Domingo
    1041,  720,  //  90 Algiers
     570,  498,  //  91 Guayaquil
     514,  506,  //  92 Galapagos
    1165,  849,  //  93 Tallinn
    1201,  682,  //  94 Cairo
     948,  666,  //  95 El Aaiun
    1245,  598,  //  96 Asmara
    1002,  741,  //  97 Madrid
     993,  715,  //  98 Ceuta
     936,  671,  //  99 Canary
    1244,  562,  // 100 Addis Ababa
    1166,  853,  // 101 Helsinki
    1887,  553,  // 102 Chuuk
    1923,  551,  // 103 Pohnpei
     985,  863,  // 104 Faroe
    1037,  789,  // 105 Paris
    1077,  513,  // 106 Libreville
    1023,  804,  // 107 London
     672,  579,  // 108 Grenada
    1278,  748,  // 109 Tbilisi
     726,  539,  // 110 Cayenne
    1009,  792,  // 111 Guernsey
    1022,  543,  // 112 Accra
     993,  716,  // 113 Gibraltar
     729,  876,  // 114 Nuuk
     929,  588,  // 115 Banjul
     946,  565,  // 116 Conakry
     674,  603,  // 117 Guadeloupe
    1074,  533,  // 118 Malabo
    1158,  727,  // 119 Athens
     509,  594,  // 120 Guatemala
    1847,  588,  // 121 Guam
     935,  578,  // 122 Bissau
     692,  550,  // 123 Guyana
    1673,  638,  // 124 Hong Kong
     527,  591,  // 125 Tegucigalpa
    1115,  771,  // 126 Zagreb
     612,  616,  // 127 Port-au-Prince
    1132,  781,  // 128 Budapest
    1631,  476,  // 129 Jakarta
    1645,  511,  // 130 Pontianak
    1703,  482,  // 131 Makassar
    1824,  497,  // 132 Jayapura
     988,  814,  // 133 Dublin
    1224,  692,  // 134 Jerusalem
     998,  819,  // 135 Isle of Man
    1526,  639,  // 136 Kolkata
    1435,  470,  // 137 Chagos
    1276,  701,  // 138 Baghdad
    1316,  714,  // 139 Tehran
     899,  876,  // 140 Reykjavik
    1095,  749,  // 141 Rome
    1012,  791,  // 142 Jersey
     587,  613,  // 143 Jamaica
    1228,  693,  // 144 Amman
    1818,  714,  // 145 Tokyo
    1233,  504,  // 146 Nairobi
    1448,  755,  // 147 Bishkek
    1620,  577,  // 148 Phnom Penh
    1270,  445,  // 149 Comoro
     667,  609,  // 150 St Kitts
    1739,  733,  // 151 Pyongyang
    1746,  725,  // 152 Seoul
    1297,  678,  // 153 Kuwait
     560,  621,  // 154 Cayman
    1462,  757,  // 155 Almaty
    1396,  766,  // 156 Qyzylorda
    1385,  813,  // 157 Qostanay
    1349,  797,  // 158 Aqtobe
    1310,  764,  // 159 Aqtau
    1319,  779,  // 160 Atyrau
    1316,  802,  // 161 Oral
    1607,  613,  // 162 Vientiane
    1225,  704,  // 163 Beirut
     676,  591,  // 164 St Lucia
    1078,  779,  // 165 Vaduz
    1477,  550,  // 166 Colombo
     962,  547,  // 167 Monrovia
    1180,  343,  // 168 Maseru
    1167,  822,  // 169 Vilnius
    1059,  793,  // 170 Luxembourg
    1161,  835,  // 171 Riga
    1099,  698,  // 172 Tripoli
     980,  702,  // 173 Casablanca
    1066,  759,  // 174 Monaco
    1187,  778,  // 175 Chisinau
    1133,  752,  // 176 Podgorica
    1294,  404,  // 177 Antananarivo
    1145,  750,  // 178 Skopje
     978,  583,  // 179 Bamako
    1571,  606,  // 180 Yangon
    1632,  783,  // 181 Ulaanbaatar
    1545,  784,  // 182 Hovd
    1669,  637,  // 183 Macau
    1853,  597,  // 184 Saipan
     676,  594,  // 185 Martinique
     932,  614,  // 186 Nouakchott
     670,  606,  // 187 Montserrat
    1106,  715,  // 188 Malta
    1351,  396,  // 189 Mauritius
    1442,  535,  // 190 Maldives
    1223,  421,  // 191 Blantyre
     459,  621,  // 192 Mexico City
     530,  631,  // 193 Cancun
     514,  630,  // 194 Merida
     453,  657,  // 195 Monterrey
     469,  658,  // 196 Matamoros
     358,  696,  // 197 Tijuana
    1602,  529,  // 198 Kuala Lumpur
    1651,  520,  // 199 Kuching
    1209,  363,  // 200 Maputo
    1121,  383,  // 201 Windhoek
    1035,  588,  // 202 Niamey
    1043,  547,  // 203 Lagos
     533,  580,  // 204 Managua
    1051,  809,  // 205 Amsterdam
    1085,  851,  // 206 Oslo
    1509,  668,  // 207 Kathmandu
    1357,  645,  // 208 Muscat
     571,  562,  // 209 Panama
     585,  443,  // 210 Lima
    1861,  457,  // 211 Port Moresby
    1909,  476,  // 212 Bougainville
    1712,  594,  // 213 Manila
    1405,  653,  // 214 Karachi
    1143,  808,  // 215 Warsaw
     703,  778,  // 216 Miquelon
     283,  368,  // 217 Pitcairn
     647,  616,  // 218 Puerto Rico
    1220,  690,  // 219 Gaza
    1223,  690,  // 220 Hebron
     972,  731,  // 221 Lisbon
     927,  696,  // 222 Madeira
     877,  725,  // 223 Azores
    1789,  552,  // 224 Palau
     695,  367,  // 225 Asuncion
    1316,  655,  // 226 Qatar
    1339,  392,  // 227 Reunion
    1172,  763,  // 228 Bucharest
    1140,  766,  // 229 Belgrade
    1140,  822,  // 230 Kaliningrad
    1237,  828,  // 231 Moscow
    1217,  767,  // 232 Simferopol
    1306,  844,  // 233 Kirov
    1276,  788,  // 234 Volgograd
    1368,  834,  // 235 Yekaterinburg
    1495,  824,  // 236 Novosibirsk
    1195,  500,  // 237 Kigali
    1289,  651,  // 238 Riyadh
    1935,  457,  // 239 Guadalcanal
    1339,  484,  // 240 Mahe
    1208,  600,  // 241 Khartoum
    1126,  848,  // 242 Stockholm
    1614,  518,  // 243 Singapore
     991,  421,  // 244 St Helena
    1106,  772,  // 245 Ljubljana
    1121,  785,  // 246 Bratislava
     948,  559,  // 247 Freetown
    1095,  760,  // 248 San Marino
     925,  595,  // 249 Dakar
    1282,  523,  // 250 Mogadishu
     709,  544,  // 251 Paramaribo
    1203,  538,  // 252 Juba
    1062,  513,  // 253 Sao Tome
     516,  589,  // 254 El Salvador
    1230,  701,  // 255 Damascus
    1200,  362,  // 256 Mbabane
     619,  633,  // 257 Grand Turk
    1109,  580,  // 258 Ndjamena
    1030,  546,  // 259 Lome
    1595,  589,  // 260 Bangkok
    1415,  730,  // 261 Dushanbe
    1738,  462,  // 262 Dili
    1356,  727,  // 263 Ashgabat
    1082,  720,  // 264 Tunis
    1188,  744,  // 265 Istanbul
     674,  571,  // 266 Port of Spain
    1715,  653,  // 267 Taipei
    1247,  472,  // 268 Dar es Salaam
    1197,  797,  // 269 Kyiv
    1208,  513,  // 270 Kampala
     603,  742,  // 271 New York
     551,  751,  // 272 Detroit
     525,  749,  // 273 Chicago
     426,  737,  // 274 Denver
     386,  701,  // 275 Phoenix
     351,  705,  // 276 Los Angeles
     704,  313,  // 277 Montevideo
    1404,  737,  // 278 Samarkand
    1418,  746,  // 279 Tashkent
     675,  586,  // 280 St Vincent
     643,  571,  // 281 Caracas
     656,  616,  // 282 Tortola
     654,  616,  // 283 St Thomas
    1631,  572,  // 284 Ho Chi Minh
    1281,  584,  // 285 Aden
    1281,  438,  // 286 Mayotte
    1183,  362,  // 287 Johannesburg
    1184,  423,  // 288 Lusaka
    1200,  410,  // 289 Harare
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
    {"Vienna", 163, 482},
    {"Lord Howe", 1591, -316},
    {"Melbourne", 1450, -378},
    {"Sydney", 1512, -339},
    {"Broken Hill", 1414, -320},
    {"Brisbane", 1530, -275},
    {"Lindeman", 1490, -203},
    {"Perth", 1158, -320},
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
    {"Sao Paulo", -466, -235},
    {"Manaus", -600, -31},
    {"Nassau", -774, 251},
    {"Thimphu", 896, 275},
    {"Gaborone", 259, -246},
    {"Minsk", 276, 539},
    {"Belize", -882, 175},
    {"St Johns", -527, 476},
    {"Halifax", -636, 446},
    {"Glace Bay", -600, 462},
    {"Moncton", -648, 461},
    {"Toronto", -794, 436},
    {"Edmonton", -1135, 536},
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
    {"Yekaterinburg", 606, 568},
    {"Novosibirsk", 829, 550},
    {"Kigali", 301, -20},
    {"Riyadh", 467, 246},
    {"Guadalcanal", 1602, -95},
    {"Mahe", 555, -47},
    {"Khartoum", 325, 156},
    {"Stockholm", 180, 593},
    {"Singapore", 1038, 13},
    {"St Helena", -57, -159},
    {"Ljubljana", 145, 460},
    {"Bratislava", 171, 482},
    {"Freetown", -132, 85},
    {"San Marino", 125, 439},
    {"Dakar", -174, 147},
    {"Mogadishu", 454, 21},
    {"Paramaribo", -552, 58},
    {"Juba", 316, 48},
    {"Sao Tome", 67, 3},
    {"El Salvador", -892, 137},
    {"Damascus", 363, 335},
    {"Mbabane", 311, -263},
    {"Grand Turk", -711, 215},
    {"Ndjamena", 150, 121},
    {"Lome", 12, 61},
    {"Bangkok", 1005, 138},
    {"Dushanbe", 688, 386},
    {"Dili", 1256, -86},
    {"Ashgabat", 584, 380},
    {"Tunis", 102, 368},
    {"Istanbul", 290, 410},
    {"Port of Spain", -615, 106},
    {"Taipei", 1215, 250},
    {"Dar es Salaam", 393, -68},
    {"Kyiv", 305, 504},
    {"Kampala", 324, 3},
    {"New York", -740, 407},
    {"Detroit", -830, 423},
    {"Chicago", -876, 418},
    {"Denver", -1050, 397},
    {"Phoenix", -1121, 334},
    {"Los Angeles", -1182, 341},
    {"Montevideo", -562, -349},
    {"Samarkand", 668, 397},
    {"Tashkent", 693, 413},
    {"St Vincent", -612, 132},
    {"Caracas", -669, 105},
    {"Tortola", -646, 184},
    {"St Thomas", -649, 184},
    {"Ho Chi Minh", 1067, 108},
    {"Aden", 452, 128},
    {"Mayotte", 452, -128},
    {"Johannesburg", 280, -262},
    {"Lusaka", 283, -154},
    {"Harare", 310, -178},
    {"given 290", 101, 503},
};
