import { describe, expect, it } from 'vitest';
import { downloadAddress } from './addresses';

describe('download addresses', () => {
  it.each<[string, string, string | undefined, string | null]>([
    ['a mirror folder, file name encoded', 'DS820_Driver v1.0.0.2-Windows 10.zip', 'http://127.0.0.1:4000/files/vendor/', 'http://127.0.0.1:4000/files/vendor/DS820_Driver%20v1.0.0.2-Windows%2010.zip'],
    ['a name that would leave the folder stays inside it', '../evil.exe', 'https://mirror.test/pkgs', 'https://mirror.test/pkgs/..%2Fevil.exe'],
    ['without a mirror, the vendor where it is known', 'directx_Jun2010_redist.exe', undefined, expect.stringMatching(/^https:\/\/download\.microsoft\.com\/.+\/directx_Jun2010_redist\.exe$/) as unknown as string],
    ['without a mirror, nothing for a DNP package', 'WindowsHotFolderPrint_3.6.37_ReleaseIAM.zip', '  ', null],
  ])('%s', (_, filename, base, expected) => {
    expect(downloadAddress(filename, base)).toEqual(expected);
  });
});
