// The wallpaper images delivered with the front end, by background id. The
// looks file names each id's picture; the import here makes the build deliver it.
import amberSilk from '../assets/wallpapers/amber_silk.jpg';
import azureChiffon from '../assets/wallpapers/azure_chiffon.jpg';
import crimsonFlow from '../assets/wallpapers/crimson_flow.jpg';
import duskDunes from '../assets/wallpapers/dusk_dunes.jpg';
import prismaticVortex from '../assets/wallpapers/prismatic_vortex.jpg';
import violetOrchid from '../assets/wallpapers/violet_orchid.jpg';
import winterAzure from '../assets/wallpapers/winter_azure.jpg';
import winterClouds from '../assets/wallpapers/winter_clouds.jpg';
import { LOOKS } from '../project/looks/looks';

const byFile: Readonly<Record<string, string>> = {
  'amber_silk.jpg': amberSilk,
  'azure_chiffon.jpg': azureChiffon,
  'crimson_flow.jpg': crimsonFlow,
  'dusk_dunes.jpg': duskDunes,
  'prismatic_vortex.jpg': prismaticVortex,
  'violet_orchid.jpg': violetOrchid,
  'winter_azure.jpg': winterAzure,
  'winter_clouds.jpg': winterClouds,
};

export const wallpaperImages: Readonly<Record<string, string>> = Object.fromEntries(
  Object.entries(LOOKS.backgrounds.wallpapers)
    .filter(([, file]) => byFile[file] !== undefined)
    .map(([id, file]) => [id, byFile[file]]),
);
