// Calls the translation functions page-translation.js left in our world;
// "missing" until that script has run in this document.
const translate = globalThis.__talvoTranslate;
if (!translate) return 'missing';
return translate(action, maximumCount, maximumCharacters, payload, languageCode, style);
