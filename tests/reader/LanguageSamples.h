/*
 * Supplies fixed passages of prose, each paired with names of legacy encodings that can hold it. A
 * caller walks the one shared list and, for each sample, can convert the text to any of its listed
 * encodings and know both the right encoding and the exact text to expect back. Text and encoding
 * list depend on each other: a character added to a passage must exist in each encoding listed
 * beside it, or the conversion fails or loses it.
 */
#pragma once
// Short passages of ordinary prose, one per language, with the legacy
// encodings real books in that language are saved in (iconv's names).
#include <string_view>
#include <vector>

namespace readertest {

// A plain aggregate, filled by position in the table below, so the order of the fields matters.
// The views own nothing; they point at string literals, which last for the whole program, so
// samples can be copied freely. Samples made elsewhere need text that lives as long.
struct LanguageSample {
  // A label for people to read, not a language code: one entry is called "German with euro signs".
  // The labels are distinct, so a test can print one to show which sample failed.
  std::string_view language;
  // Every name here must be able to represent the whole text. The sample with euro signs lists
  // only ISO-8859-15, because ISO-8859-1 has no €, and the French one needs WINDOWS-1252 for its
  // curly apostrophes, œ and long dash. The Polish passage avoids such punctuation and so also
  // fits ISO-8859-2. The list need not be complete: Hungarian names only ISO-8859-2, though
  // WINDOWS-1250 has its letters too.
  std::vector<std::string_view> encodings;
  // A short chapter heading, a newline, then several sentences, with the adjacent literals joined
  // by the compiler into one string. The passages are rich in accented or non-Latin letters, which
  // matters because plain ASCII letters look the same in most of these encodings and say nothing
  // about which one was used.
  std::string_view text;
};

// The list is built on the first call, and C++ guarantees that this happens once even with several
// threads. Being inside a function, it is also ready for code that runs during static
// initialization in any source file. As the function is inline, all files that include the header
// share the same list.
inline const std::vector<LanguageSample>& languageSamples() {
  // Different names can give identical bytes. The first German passage has none of the characters
  // in which ISO-8859-1 and ISO-8859-15 differ, and CP874 extends TIS-620 without moving the Thai
  // letters, so bytes alone cannot tell these pairs apart. The ISO-2022 encodings use only 7-bit
  // bytes and switch character sets with control sequences, so their output can pass for ASCII.
  // WINDOWS-1258 writes a letter such as ấ as two bytes, â and a combining accent. The two Chinese
  // samples are the same passage in different scripts.
  static const std::vector<LanguageSample> samples{
      {"French",
       {"WINDOWS-1252"},
       "Chapitre premier\nL’œuf était posé sur la table de la cuisine, et personne ne savait d’où il venait. « C’est "
       "étrange », dit Élise en s’approchant. Qu’à cela ne tienne : l’été dernier, son frère avait trouvé un nid "
       "d’hirondelles sous le toit, et depuis, la maison entière s’était habituée aux surprises. Elle prit l’œuf "
       "entre ses mains, le sentit tiède, et sourit — peut-être qu’il éclorait avant la fin de la journée."},
      {"Irish",
       {"WINDOWS-1252"},
       "Caibidil a hAon\nBhí an lá go breá agus bhí na páistí ag súgradh cois farraige. D’fhéach Máire ar an spéir "
       "ghorm agus dúirt sí lena deartháir: “Tá sé in am dúinn dul abhaile, beidh Mamaí ag fanacht linn.” Níor éist "
       "sé léi, áfach, mar bhí sé ró-ghnóthach ag tógáil caisleáin ghainimh ar an trá. D’imigh an tráthnóna go mall."},
      {"Estonian",
       {"WINDOWS-1252"},
       "Esimene peatükk\nÕhtu oli vaikne ja järve kohal hõljus udu. Vanaisa istus verandal, jõi kohvi ja rääkis "
       "lugusid oma noorusest, mil ta käis šokolaadivabrikus tööl. „Sel ajal oli kõik teisiti,” ütles ta naeratades. "
       "Lapsed kuulasid teda hoolega, sest tema jutud olid alati põnevad ja täis üllatusi, mida keegi ei oodanud."},
      {"German",
       {"ISO-8859-15", "ISO-8859-1"},
       "Erstes Kapitel\nDer Kaffee kostete damals nur zwei Mark, und für fünf bekam man sogar ein Stück Kuchen dazu. "
       "Jürgen saß am Fenster, blätterte in der Zeitung und ärgerte sich über die Preise. »Früher war alles "
       "günstiger«, murmelte er und schüttelte den Kopf. Draußen regnete es seit Stunden, und die Straßen waren "
       "fast leer. Nur ein älterer Herr mit einem großen Schirm ging langsam vorüber."},
      {"German with euro signs",
       {"ISO-8859-15"},
       "Zweites Kapitel\nHeute kostet derselbe Kaffee 3,50 €, und für ein Stück Kuchen zahlt man noch einmal 4 €. "
       "Jürgen rechnete nach und seufzte: »Fast acht € für ein Frühstück, das ist zu viel.« Die Kellnerin lächelte "
       "nur und brachte ihm die Rechnung. Er ließ ihr trotzdem ein Trinkgeld von einem € auf dem Tisch liegen."},
      {"Spanish",
       {"ISO-8859-1"},
       "Capítulo uno\nEn un pequeño pueblo de la sierra vivía una mujer llamada Dolores, que cada mañana subía a la "
       "colina para ver amanecer. ¿Por qué lo hacía? Nadie lo sabía con certeza. Algunos decían que esperaba a un "
       "marinero que jamás volvió; otros, que simplemente le gustaba el silencio. ¡Qué mujer tan extraña!, "
       "comentaban los vecinos en la plaza."},
      {"Polish",
       {"WINDOWS-1250", "ISO-8859-2"},
       "Rozdział pierwszy\nPani Holszańska mieszkała w starym domu na skraju miasta, gdzie zimą śnieg zasypywał "
       "ścieżkę aż po okna. Każdego ranka parzyła herbatę, siadała przy piecu i czytała listy od córki, która "
       "wyjechała do Gdańska. Wrócę na święta, pisała, ale święta przychodziły i odchodziły, a córki wciąż nie było. "
       "Żółte liście spadały z drzew, a ona czekała cierpliwie przy oknie."},
      {"Czech",
       {"WINDOWS-1250", "ISO-8859-2"},
       "Kapitola první\nBylo to v době, kdy se v naší vesnici ještě svítilo petrolejovými lampami. Dědeček každý "
       "večer vyprávěl příběhy o vodnících a čarodějnicích, a my děti jsme poslouchaly se zatajeným dechem. Nejvíc "
       "jsme se báli příběhu o černém psovi, který prý chodil kolem hřbitova a hlídal hroby. Ráno jsme se tomu "
       "smáli, ale v noci ne."},
      {"Hungarian",
       {"ISO-8859-2"},
       "Első fejezet\nA kis falu szélén állt egy öreg ház, amelyben egy idős asszony élt a macskájával. Minden reggel "
       "kiült a tornácra, és nézte, ahogy a nap felkel a dombok mögött. A szomszédok szerint valaha híres énekesnő "
       "volt Budapesten, de erről ő maga sosem beszélt. Csak néha, esténként hallatszott halk dúdolás az ablakából, "
       "és ilyenkor mindenki elhallgatott."},
      {"Croatian",
       {"WINDOWS-1250"},
       "Prvo poglavlje\nU malom primorskom gradu živio je ribar po imenu Ivan, koji je svako jutro isplovljavao prije "
       "izlaska sunca. Žena mu je pripremala kruh i sir, a djeca su ga ispraćala do luke. Jednoga dana more je bilo "
       "neobično mirno, a galebovi su šutjeli. Ivan je osjećao da će se nešto dogoditi, ali nije znao što. Vratio se "
       "kući kasno navečer."},
      {"Russian",
       {"WINDOWS-1251", "KOI8-R", "ISO-8859-5", "IBM866"},
       "Глава первая\nВ тот вечер в доме Ивановых собрались все родственники. Бабушка испекла пирог с капустой, "
       "дедушка достал из погреба старое вино, а дети бегали по комнатам и смеялись. За окном шёл снег, тихо и "
       "медленно, словно кто-то наверху сыпал муку через сито. Никто ещё не знал, что этот вечер запомнится им на "
       "всю жизнь."},
      {"Greek",
       {"WINDOWS-1253", "ISO-8859-7"},
       "Κεφάλαιο πρώτο\nΤο μικρό χωριό βρισκόταν στην άκρη της θάλασσας, εκεί όπου τα κύματα χτυπούσαν τα βράχια "
       "κάθε βράδυ. Η γιαγιά μου καθόταν στην αυλή και έπλεκε, ενώ εμείς τα παιδιά παίζαμε κρυφτό ανάμεσα στις "
       "ελιές. Όταν έπεφτε ο ήλιος, μας φώναζε για φαγητό και μας έλεγε ιστορίες για ναυτικούς και γοργόνες."},
      {"Hebrew",
       {"WINDOWS-1255", "ISO-8859-8"},
       "פרק ראשון\nבבוקר ההוא התעוררה רחל מוקדם מהרגיל. השמש עוד לא זרחה, והבית היה שקט לגמרי. היא ירדה למטבח, "
       "הכינה לעצמה כוס קפה והתיישבה ליד החלון. בחוץ, בגינה, עמד עץ הלימון שאביה נטע לפני שנים רבות. היא חשבה על "
       "הימים שבהם ישבו יחד תחת העץ וקראו ספרים עד שהחשיך."},
      {"Arabic",
       {"WINDOWS-1256", "ISO-8859-6"},
       "الفصل الأول\nفي صباح ذلك اليوم خرج أحمد من بيته مبكرا، وسار في الشوارع الضيقة للمدينة القديمة. كانت "
       "الدكاكين لا تزال مغلقة، والهواء باردا ونقيا. توقف عند بائع الخبز الذي يعرفه منذ سنوات طويلة، واشترى "
       "رغيفين ساخنين. ثم جلس على مقعد حجري قرب النافورة، وأخذ يتأمل الحمام وهو يطير فوق الساحة."},
      {"Turkish",
       {"WINDOWS-1254", "ISO-8859-9"},
       "Birinci bölüm\nKüçük kasabanın kenarında, eski bir taş evde yaşlı bir adam otururdu. Her sabah erkenden "
       "kalkar, bahçesindeki çiçekleri sular, sonra kahvesini içerek gazetesini okurdu. Komşuları onu çok severdi; "
       "çünkü herkese yardım eder, çocuklara şeker dağıtırdı. Bir gün kapısını çalan genç bir kız, ona uzak bir "
       "şehirden gelen bir mektup getirdi."},
      {"Lithuanian",
       {"WINDOWS-1257", "ISO-8859-13"},
       "Pirmas skyrius\nMažame kaime prie ežero gyveno senelis su savo anūke. Kiekvieną rytą jie eidavo prie vandens, "
       "kur senelis mokydavo mergaitę žvejoti. Ji labai mėgo tas valandas, nes senelis pasakodavo įdomias istorijas "
       "apie senus laikus, apie karalius ir raganas. Vakarais jie sėdėdavo prie židinio ir klausydavosi, kaip vėjas "
       "šiurena medžių šakas."},
      {"Latvian",
       {"WINDOWS-1257", "ISO-8859-13"},
       "Pirmā nodaļa\nMazā ciematā pie jūras dzīvoja zvejnieks ar savu ģimeni. Katru rītu viņš devās jūrā, bet sieva "
       "gaidīja viņu krastā. Bērni spēlējās smiltīs un meklēja dzintaru, ko viļņi izskaloja pēc vētras. Vakaros visi "
       "sēdēja pie galda, ēda zivju zupu un klausījās tēva stāstos par tālām zemēm."},
      {"Thai",
       {"TIS-620", "CP874"},
       "บทที่หนึ่ง\nในหมู่บ้านเล็ก ๆ ริมแม่น้ำ มีเด็กชายคนหนึ่งชื่อสมชาย เขาตื่นแต่เช้าทุกวันเพื่อช่วยแม่หุงข้าวและให้อาหารไก่ "
       "หลังจากนั้นเขาจะเดินไปโรงเรียนพร้อมกับเพื่อน ๆ ระหว่างทางพวกเขาชอบหยุดดูปลาที่ว่ายอยู่ในน้ำใส "
       "และคุยกันเรื่องความฝันของตัวเองว่าโตขึ้นอยากเป็นอะไร"},
      {"Vietnamese",
       {"WINDOWS-1258"},
       "Chương một\nNgày ấy, làng tôi còn nghèo lắm. Mỗi sáng, mẹ tôi dậy từ khi trời còn tối để nấu cơm và chuẩn bị "
       "cho cả nhà. Bố tôi ra đồng cày ruộng, còn chúng tôi đi học ở ngôi trường nhỏ bên kia sông. Những buổi "
       "chiều, chúng tôi thường chạy ra bờ đê thả diều và ngắm hoàng hôn đỏ rực trên cánh đồng lúa."},
      {"Japanese",
       {"SHIFT_JIS", "EUC-JP", "ISO-2022-JP"},
       "第一章 春の朝\n朝早く目が覚めると、窓の外はまだ薄暗かった。台所からは母が味噌汁を作る音が聞こえてくる。"
       "私は布団から出て、縁側に座って庭を眺めた。桜の花びらが風に舞い、池の上に静かに落ちていく。"
       "今日から新しい学校が始まるのだと思うと、胸が少しどきどきした。"},
      {"Korean",
       {"EUC-KR", "ISO-2022-KR"},
       "제1장 봄날 아침\n아침 일찍 눈을 뜨니 창밖은 아직 어두웠다. 부엌에서는 어머니가 된장찌개를 끓이는 소리가 "
       "들려왔다. 나는 이불 밖으로 나와 마루에 앉아 마당을 바라보았다. 벚꽃잎이 바람에 흩날려 연못 위에 조용히 "
       "내려앉았다. 오늘부터 새 학교에 간다고 생각하니 가슴이 조금 두근거렸다."},
      {"Simplified Chinese",
       {"GB18030"},
       "第一章 春天的早晨\n清晨醒来，窗外还是一片灰暗。厨房里传来母亲煮粥的声音。我从被窝里爬出来，坐在走廊上望着"
       "院子。桃花的花瓣随风飘落，静静地落在池塘的水面上。想到今天要去新学校上学，我的心里不禁有些紧张。"},
      {"Traditional Chinese",
       {"BIG5"},
       "第一章 春天的早晨\n清晨醒來，窗外還是一片灰暗。廚房裡傳來母親煮粥的聲音。我從被窩裡爬出來，坐在走廊上望著"
       "院子。桃花的花瓣隨風飄落，靜靜地落在池塘的水面上。想到今天要去新學校上學，我的心裡不禁有些緊張。"},
  };
  // A const reference to the static list: callers can keep it without copying, and no test can
  // change the samples for another.
  return samples;
}

} // namespace readertest
